// Checking links: the list's context menu, the checks that fetch each link's combined address in the
// background, their results in "链接检测" and the 状态 column, and the list sorted by those results.

#include "ui/links/link_manager.h"

#include "platform/http.h"
#include "store/data_file.h"
#include "store/link_check.h"
#include "store/profile.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/links/check_status.h"
#include "ui/kit/play_checker.h"
#include "web/address.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr int address_column = 2;
constexpr int status_column = 3;

} // namespace

Text check_running_status() {
    return gbk("检测中...");
}

Text dropped_from_subscription_status() {
    return gbk("订阅中已移除");
}

void LinkManagerWindow::set_pasted_text(const Text& pasted) {
    pasted_text_ = pasted;
    const DataSnapshot data = DataSnapshot::load(services_.data);
    aim_checks(data);
    fill_link_list(data);
}

void LinkManagerWindow::aim_checks(const DataSnapshot& data) {
    check_target_ = check_target(pasted_text_, data.document());
    check_host_ = address_host(check_target_);
}

void LinkManagerWindow::set_up_context_menu() {
    const auto set_up = [this](QAction* action, const QString& text, void (LinkManagerWindow::*handler)()) {
        action->setText(text);
        connect(action, &QAction::triggered, this, handler);
        link_list->addAction(action);
    };
    const auto separator = [this] {
        auto* line = new QAction(link_list);
        line->setSeparator(true);
        link_list->addAction(line);
    };
    set_up(check_selected_action, u"检测选中链接"_s, &LinkManagerWindow::check_selected_links);
    set_up(check_all_action, u"检测全部链接"_s, &LinkManagerWindow::check_all_links);
    separator();
    set_up(import_action, u"导入链接..."_s, &LinkManagerWindow::choose_import_file);
    set_up(export_action, u"导出链接..."_s, &LinkManagerWindow::choose_export_file);
    set_up(subscriptions_action, u"订阅管理..."_s, &LinkManagerWindow::open_subscriptions);
    separator();
    set_up(sort_action, u"按检测结果排序"_s, &LinkManagerWindow::sort_by_check_results);
    link_list->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void LinkManagerWindow::check_selected_links() {
    // "选中" means ticked here, as for "删除选中"; with nothing ticked, the highlighted rows.
    std::vector<int> rows = model_->ticked_rows();
    if (rows.empty()) {
        for (const QModelIndex& index : link_list->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        std::sort(rows.begin(), rows.end());
    }
    TextList names;
    for (const int row : rows) {
        names.push_back(model_->key(row));
    }
    check_links(names);
}

void LinkManagerWindow::check_all_links() {
    TextList names;
    for (int row = 0; row < model_->row_count(); ++row) {
        names.push_back(model_->key(row));
    }
    check_links(names);
}

void LinkManagerWindow::check_links(const TextList& names) {
    const DataSnapshot data = DataSnapshot::load(services_.data);
    const std::vector<std::string_view> addresses = data.read_entry_views(link_section(), names);
    std::vector<ShownStatus> running;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Text& name = names[i];
        // A line without "=" names no link: there is nothing to fetch and no name to keep a result under.
        if (trim_blanks(name).empty()) {
            continue;
        }
        // A check belongs to the address it fetches: a link given another address while its old one
        // is being checked is checked again.
        const Text address(addresses[i]);
        if (!checking_.insert({name, address}).second) {
            continue;
        }
        running.push_back({name, address, check_running_status()});
        // A check may answer before it returns: everything the answer needs is in place by now, and
        // its result is shown once stored, after the statuses below.
        const auto done = [this, name, address](LinkCheckResult result) {
            finish_check(name, address, std::move(result));
        };
        if (check_host_.empty()) {
            check_reachable(services_.fetch, combine_address(address, {}), *this, done);
        } else {
            check_play(services_, combine_address(address, check_target_), *this, done);
        }
    }
    show_check_statuses(running);
}

void LinkManagerWindow::finish_check(const Text& name, const Text& address, LinkCheckResult result) {
    // Every write of the data file is flushed to the disk, which takes milliseconds: the answers
    // that arrive together (the silent links all time out at once) go into one write.
    if (arrived_.empty()) {
        QMetaObject::invokeMethod(
            this, [this] { store_arrived_checks(true); }, Qt::QueuedConnection);
    }
    result.checked_at = format_timestamp(services_.clock());
    arrived_.push_back({name, address, check_host_, std::move(result)});
}

void LinkManagerWindow::store_arrived_checks(bool report_failure) {
    if (arrived_.empty()) {
        return;
    }
    const std::vector<CheckToStore> arrived = std::move(arrived_);
    arrived_.clear();
    // A result is stored only while its link still has the address that was checked: a late answer
    // must not stand for a link that is no longer the one checked.
    const StoredChecks stored = store_checks(services_.data, arrived);
    const bool written = stored.written;
    const std::vector<bool>& still_checked = stored.kept;
    std::vector<ShownStatus> shown;
    shown.reserve(arrived.size());
    std::optional<DataSnapshot> file_now; // read once, when a late answer needs what the file holds
    for (std::size_t i = 0; i < arrived.size(); ++i) {
        const CheckToStore& check = arrived[i];
        checking_.erase({check.name, check.address});
        if (still_checked[i]) {
            checked_at_[check.name] = check.result.checked_at;
            shown.push_back({check.name, check.address, check_status_text(check.result)});
            check_unsaved_ = check_unsaved_ || !written;
        } else {
            // The link was removed or given another address meanwhile: a row of the new address keeps
            // what it shows. A row still showing the address that was checked (the file was changed
            // by another copy of the program) shows what the file holds.
            if (!file_now) {
                file_now.emplace(DataSnapshot::load(services_.data));
            }
            shown.push_back({check.name, check.address,
                             check_status_text(site_results(file_now->document(), {check.name}, check.host).front())});
        }
    }
    show_check_statuses(shown);
    if (report_failure && check_unsaved_ && checking_.empty()) {
        check_unsaved_ = false;
        report_save_failure();
    }
}

void LinkManagerWindow::show_check_statuses(const std::vector<ShownStatus>& statuses) {
    if (statuses.empty()) {
        return;
    }
    // The statuses by the form their names are compared in, each name's in the order given.
    std::unordered_map<std::string, std::vector<const ShownStatus*>> by_name;
    for (const ShownStatus& shown : statuses) {
        by_name[profile::name_form(shown.name)].push_back(&shown);
    }
    for (int row = 0; row < model_->row_count(); ++row) {
        const auto found = by_name.find(profile::name_form(model_->key(row)));
        if (found == by_name.end()) {
            continue;
        }
        for (const ShownStatus* shown : found->second) {
            if (model_->cell(row, address_column) == shown->address) {
                model_->set_cell(row, status_column, shown->status);
            }
        }
    }
}

void LinkManagerWindow::sort_by_check_results() {
    if (!sort_links_by_check(services_.data)) {
        report_save_failure();
    }
    const DataSnapshot data = DataSnapshot::load(services_.data);
    relist_links(data);
    fill_link_list(data);
    emit linksChanged();
}

} // namespace lorvane
