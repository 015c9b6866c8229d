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
    ImportResult imported = import_links(services_.data, parsed);
    const ImportPlan& plan = imported.plan;
    const bool stored = imported.written;
    const DataSnapshot data = imported.content ? DataSnapshot::of_bytes(std::move(*imported.content))
                                               : DataSnapshot::load(services_.data);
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
    const std::vector<CombinationLink> links =
        stored_links(profile::Document(DataSnapshot::load(services_.data).text()));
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
