// Removing links: the ticked ones or all of them, each after a warning. Every row keeps the key it
// was listed from, and the ticked keys go in one write, so a row can never stand for another link.
// The check results of the links removed go in the same write.

#include "ui/links/link_manager.h"

#include "store/data_file.h"
#include "store/link_check.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/message_box.h"

namespace lorvane {

void LinkManagerWindow::remove_ticked_links() {
    const TextList ticked = model_->ticked_keys();
    if (ticked.empty()) {
        // Nothing to ask about: the box says what the button wants.
        MessageBox::information(gbk("没有勾选的链接,请先勾选要删除的链接。"));
        return;
    }
    // The question says how many links go.
    const Text count = format_integer(static_cast<std::int64_t>(ticked.size()));
    if (!MessageBox::warning(gbk("该操作将删除所有勾选项(共 ") + count + gbk(" 条链接),你确定这么做吗?"),
                             gbk("删除选中项操作"))) {
        return;
    }
    // The stored index follows the default link to its new place.
    const RemovalResult result = delete_links(services_.data, ticked);
    if (result.written) {
        // A key the file cannot delete (the empty key of a line without "=") keeps its row.
        model_->remove_ticked_rows(result.removed);
    } else {
        report_save_failure();
    }
    relist_links(DataSnapshot::load(services_.data));
    emit linksChanged();
}

void LinkManagerWindow::remove_all_links() {
    if (model_->row_count() == 0) {
        return; // nothing to clear, nothing to ask
    }
    const Text count = format_integer(model_->row_count());
    if (!MessageBox::warning(gbk("该操作将清空所有选项(共 ") + count + gbk(" 条链接),你确定这么做吗?"),
                             gbk("危险的清空操作"))) {
        return;
    }
    if (delete_all_links(services_.data)) {
        model_->clear();
    } else {
        report_save_failure();
    }
    relist_links(DataSnapshot::load(services_.data));
    emit linksChanged();
}

} // namespace lorvane
