// Importing and exporting links: the two file dialogs of the context menu, and the handlers that do
// the work on a path, so that the work does not depend on a dialog.

#include "ui/links/link_manager.h"

#include "store/data_file.h"
#include "store/link_exchange.h"
#include "store/profile.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/message_box.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// Every entry of the link section, in file order. A name stored twice is there twice with each of its
// addresses, so that the import finds every address stored.
std::vector<CombinationLink> stored_links(const DataSnapshot& data) {
    std::vector<CombinationLink> links;
    const std::optional<TextList> lines = profile::Document(data.text()).section_lines(link_section());
    for (const Text& line : lines.value_or(TextList{})) {
        const Position equals = position_of(line, "=");
        if (equals == -1) {
            continue; // a line that is no entry names no link
        }
        const auto cut = static_cast<std::size_t>(equals - 1);
        links.push_back({Text(trim_blanks(std::string_view(line).substr(0, cut))),
                         Text(trim_blanks(std::string_view(line).substr(cut + 1)))});
    }
    return links;
}

} // namespace

void LinkManagerWindow::choose_import_file() {
    const QString path =
        QFileDialog::getOpenFileName(this, u"导入链接"_s, QString(), u"链接文件 (*.txt *.json);;所有文件 (*)"_s);
    if (!path.isEmpty()) {
        import_links_from(path);
    }
}

void LinkManagerWindow::choose_export_file() {
    const QString path =
        QFileDialog::getSaveFileName(this, u"导出链接"_s, QString(), u"文本文件 (*.txt);;JSON 文件 (*.json)"_s);
    if (!path.isEmpty()) {
        export_links_to(path);
    }
}

void LinkManagerWindow::import_links_from(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::information(gbk("导入失败,无法读取所选文件!"));
        return;
    }
    const QByteArray bytes = file.readAll();
    const ParsedLinks parsed =
        parse_link_file(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const ImportPlan plan = plan_import(parsed, stored_links(DataSnapshot::load(services_.data)));
    const bool stored = store_links(services_.data, plan.added);
    const DataSnapshot data = DataSnapshot::load(services_.data);
    relist_links(data);
    fill_link_list(data);
    emit linksChanged();
    if (!stored) {
        report_save_failure();
        return;
    }
    MessageBox::information(gbk("导入 ") + format_integer(static_cast<std::int64_t>(plan.added.size())) +
                            gbk(" 条,跳过 ") + format_integer(plan.skipped) + gbk(" 条(重复或无效)。"));
}

void LinkManagerWindow::export_links_to(const QString& path) {
    const std::vector<CombinationLink> links = stored_links(DataSnapshot::load(services_.data));
    const std::string bytes =
        path.endsWith(u".json"_s, Qt::CaseInsensitive) ? export_links_json(links) : export_links_text(links);
    // Written aside and renamed: a failed export leaves an older file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        MessageBox::information(gbk("导出失败,请检查所选位置是否可写!"));
    }
}

} // namespace lorvane
