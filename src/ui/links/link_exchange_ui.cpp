// Importing and exporting links: the two file dialogs of the context menu (the import's with its way
// to an address), the handlers that do the work on a path or an address, so that the work does not
// depend on a dialog, and the subscriptions reached from the same menu.

#include "ui/links/link_manager.h"

#include "platform/http.h"
#include "store/data_file.h"
#include "store/link_exchange.h"
#include "store/profile.h"
#include "store/snapshot.h"
#include "store/subscription.h"
#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/message_box.h"
#include "ui/links/address_prompt.h"
#include "ui/links/subscription_dialog.h"
#include "ui/links/subscription_updater.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

const QString& text_filter() {
    static const QString filter = u"文本文件 (*.txt)"_s;
    return filter;
}
const QString& json_filter() {
    static const QString filter = u"JSON 文件 (*.json)"_s;
    return filter;
}

// The folder of the last import or export file, where both dialogs start: for the program's run.
QString& last_link_file_folder() {
    static QString folder = QDir::homePath();
    return folder;
}

void remember_folder_of(const QString& path) {
    last_link_file_folder() = QFileInfo(path).absolutePath();
}

} // namespace

LinkFileChoice LinkManagerWindow::export_target(const QString& chosen_path, const QString& chosen_filter) {
    const bool json = chosen_filter == json_filter();
    LinkFileChoice choice{chosen_path, json ? LinkFileFormat::json : LinkFileFormat::text};
    if (QFileInfo(chosen_path).suffix().isEmpty()) {
        choice.path += json ? u".json"_s : u".txt"_s;
    }
    return choice;
}

void LinkManagerWindow::choose_import_file() {
    QFileDialog dialog(this, u"导入链接"_s, last_link_file_folder(), u"链接文件 (*.txt *.json);;所有文件 (*)"_s);
    // The program's own dialog, which takes one more button: a list can come from an address too.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* from_address = new QPushButton(u"从网址导入..."_s, &dialog);
    from_address->setObjectName(u"从网址导入按钮"_s);
    from_address->setAutoDefault(false);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(from_address, grid->rowCount(), 0, 1, 2, Qt::AlignLeft);
    }
    bool address_chosen = false;
    connect(from_address, &QPushButton::clicked, &dialog, [&dialog, &address_chosen] {
        address_chosen = true;
        dialog.reject();
    });
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = dialog.selectedFiles().constFirst();
        remember_folder_of(path);
        import_links_from(path);
    } else if (address_chosen) {
        choose_import_address();
    }
}

void LinkManagerWindow::choose_import_address() {
    if (const std::optional<Text> address =
            ask_for_address(*this, u"导入网址对话框"_s, u"从网址导入"_s, u"列表地址(http:// 或 https:// 开头):"_s)) {
        import_links_from_address(*address);
    }
}

void LinkManagerWindow::choose_export_file() {
    QString filter;
    const QString path = QFileDialog::getSaveFileName(this, u"导出链接"_s, last_link_file_folder(),
                                                      text_filter() + u";;"_s + json_filter(), &filter);
    if (!path.isEmpty()) {
        remember_folder_of(path);
        const LinkFileChoice choice = export_target(path, filter);
        export_links_to(choice.path, choice.format);
    }
}

void LinkManagerWindow::import_links_from(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::information(gbk("导入失败,无法读取所选文件!"));
        return;
    }
    const QByteArray bytes = file.readAll();
    import_list(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void LinkManagerWindow::import_links_from_address(const Text& address) {
    const Text trimmed(trim_blanks(address));
    if (!trimmed.starts_with("http://") && !trimmed.starts_with("https://")) {
        MessageBox::information(gbk("请输入以 http:// 或 https:// 开头的网址。"));
        return;
    }
    ++address_imports_;
    // A fetcher may answer before it returns: the count is up by now.
    services_.fetch(trimmed, list_fetch_limits(), *this, [this](const HttpResponse& answer) {
        --address_imports_;
        if (const Text problem = list_answer_problem(answer); !problem.empty()) {
            MessageBox::information(gbk("导入失败,无法获取列表:") + problem);
            return;
        }
        import_list(answer.body.value);
    });
}

void LinkManagerWindow::import_list(std::string_view bytes) {
    // The list is read while the data file is. Once the file holds the new links, their rows go after
    // the list's; should the write fail, the list is made anew from the file below, without them.
    ImportResult imported = import_link_file(
        services_.data, bytes, [this](const std::vector<CombinationLink>& stored) { return shows_links(stored); });
    ImportPlan& plan = imported.plan;
    const std::size_t added = plan.added.size();
    const bool stored = imported.written;
    if (imported.appended) {
        // The file held what the list shows, and the new links went in after it: only they are new.
        const CheckListRows new_rows = link_rows_after_list(plan.added);
        append_link_rows(std::move(plan.added), new_rows);
    } else {
        // The file held other links than the list shows, or the write failed: the list shows the file.
        const DataSnapshot data = imported.content ? DataSnapshot::of_bytes(std::move(*imported.content))
                                                   : DataSnapshot::load(services_.data);
        relist_links(data);
        fill_link_list(data);
    }
    emit linksChanged();
    if (!stored) {
        report_save_failure();
        return;
    }
    // A file that looked like JSON and was read as text says so first: its lines were no links.
    const Text not_json = imported.json_error.empty()
                              ? Text()
                              : gbk("所选文件不是有效的 JSON,已按文本读取:") + utf8_to_gbk(imported.json_error) + "\n";
    MessageBox::information(not_json + gbk("导入 ") + format_integer(static_cast<std::int64_t>(added)) +
                            gbk(" 条,跳过 ") + format_integer(plan.skipped) + gbk(" 条(重复或无效)。"));
}

void LinkManagerWindow::export_links_to(const QString& path, LinkFileFormat format) {
    const std::vector<CombinationLink> links =
        stored_links(profile::Document(DataSnapshot::load(services_.data).text()));
    const std::string bytes = format == LinkFileFormat::json ? export_links_json(links) : export_links_text(links);
    // Written aside and renamed: a failed export leaves an older file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        MessageBox::information(gbk("导出失败,请检查所选位置是否可写!"));
        return;
    }
    MessageBox::information(gbk("已导出 ") + format_integer(static_cast<std::int64_t>(links.size())) +
                            gbk(" 条链接。"));
}

void LinkManagerWindow::open_subscriptions() {
    SubscriptionDialog dialog(services_, *updater_, *this);
    dialog.exec();
}

void LinkManagerWindow::relist_after_update() {
    const DataSnapshot data = DataSnapshot::load(services_.data);
    relist_links(data);
    fill_link_list(data);
}

} // namespace lorvane
