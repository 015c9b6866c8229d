// Combine and open: the chosen link's address followed by the pasted address goes to the browser,
// and the opening is recorded with the pasted page's title.

#include "ui/main/main_window.h"

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"
#include "ui/main/address_pickup.h"
#include "web/address.h"
#include "web/web.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

#include <utility>

namespace lorvane {

void MainWindow::combine_and_open() {
    // One read of the file serves the selector, the chosen name and its address.
    const DataSnapshot data = DataSnapshot::load(services_.data);
    fill_link_selector(data);
    restore_link_selection(data);
    open_with_link(data, chosen_link_name());
}

void MainWindow::open_with_link(const DataSnapshot& data, const Text& name) {
    // The address the pasted text stands for: trimmed, or cut out of share text; the edit box keeps
    // what the user pasted.
    const Text target = address_in_pasted_text(from_qstring(address_edit->toPlainText()));
    if (name.empty() || target.empty()) {
        MessageBox::information(gbk("没有可供组合的链接!"));
        return;
    }
    const Text prefix = data.read_entry(link_section(), name);
    // Only a web address goes to the browser: a link stored without its scheme (by an old version, or
    // by hand) would make the desktop open a local file or a program.
    const Text combined = combine_address(prefix, target);
    if (!begins_with_web_scheme(combined)) {
        MessageBox::information(gbk("组合后的地址不是以http://或https://开头的网址,请检查组合链接!"));
        return;
    }

    // The browser goes first: a slow page delays only the record, never the opening. The opening is
    // recorded also when the browser cannot be started, since the user asked for it.
    hand_to_browser(combined);
    last_used_link_ = name;
    address_pickup->note_combined();
    const std::uint64_t id = next_opening_++;
    pending_openings_.emplace(id, PendingOpening{format_timestamp(services_.clock()), target});
    services_.fetch(target, *this,
                    [this, id](const HttpResponse& page) { finish_opening(id, extract_page_title(page.body)); });
}

void MainWindow::hand_to_browser(const Text& address) {
    services_.open_browser.open(address, *this,
                                [] { MessageBox::information(gbk("无法打开浏览器,请检查系统的默认浏览器设置!")); });
}

void MainWindow::finish_opening(std::uint64_t id, const Text& title) {
    const auto found = pending_openings_.find(id);
    if (found == pending_openings_.end()) {
        return;
    }
    const PendingOpening opening = std::move(found->second);
    pending_openings_.erase(found);
    if (!record_history(services_.data, opening.stamp, title, opening.address)) {
        MessageBox::information(gbk("浏览记录保存失败,请检查Data文件夹是否可写!"));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    while (!pending_openings_.empty()) {
        finish_opening(pending_openings_.begin()->first, Text());
    }
    QWidget::closeEvent(event);
}

} // namespace lorvane
