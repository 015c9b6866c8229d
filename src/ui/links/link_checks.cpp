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
#include "web/address.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr int address_column = 2;
constexpr int status_column = 3;

// Stands in for the pasted address while nothing is pasted: a video page every parse service knows.
constexpr const char* default_check_page = "https://www.iqiyi.com/";

// The address a check fetches for a link, as the main window would combine it with the pasted text.
Text check_address(const Text& link_address, const Text& pasted) {
    const Text target = address_in_pasted_text(pasted);
    return combine_address(link_address, target.empty() ? Text(default_check_page) : target);
}

// Alive: a 2xx answer with a body, arrived whole within the time-outs. The figure is the time the
// whole answer took.
LinkCheckResult judge(const HttpResponse& answer, const Text& checked_at) {
    Text failure = answer_failure(answer);
    if (!failure.empty()) {
        return LinkCheckResult{-1, std::move(failure), checked_at};
    }
    return LinkCheckResult{answer.elapsed_ms, gbk("正常"), checked_at};
}

} // namespace

Text check_running_status() {
    return gbk("检测中...");
}

Text check_status_text(const std::optional<LinkCheckResult>& result) {
    if (!result) {
        return {};
    }
    if (result->alive()) {
        return gbk("正常 ") + format_integer(result->milliseconds) + gbk("毫秒");
    }
    return gbk("失败 ") + result->reason;
}

Text dropped_from_subscription_status() {
    return gbk("订阅中已移除");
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
    for (const Text& name : names) {
        // A line without "=" names no link: there is nothing to fetch and no name to keep a result under.
        if (trim_blanks(name).empty()) {
            continue;
        }
        // A check belongs to the address it fetches: a link given another address while its old one
        // is being checked is checked again.
        const Text address = data.read_entry(link_section(), name);
        if (!checking_.insert({name, address}).second) {
            continue;
        }
        show_check_status(name, address, check_running_status());
        // A fetcher may answer before it returns: everything the answer needs is in place by now.
        services_.fetch(check_address(address, pasted_text_), *this,
                        [this, name, address](const HttpResponse& answer) { finish_check(name, address, answer); });
    }
}

void LinkManagerWindow::finish_check(const Text& name, const Text& address, const HttpResponse& answer) {
    // Every write of the data file is flushed to the disk, which takes milliseconds: the answers
    // that arrive together (the silent links all time out at once) go into one write.
    if (arrived_.empty()) {
        QMetaObject::invokeMethod(
            this, [this] { store_arrived_checks(true); }, Qt::QueuedConnection);
    }
    arrived_.push_back({name, address, judge(answer, format_timestamp(services_.clock()))});
}

void LinkManagerWindow::store_arrived_checks(bool report_failure) {
    if (arrived_.empty()) {
        return;
    }
    const std::vector<ArrivedCheck> arrived = std::move(arrived_);
    arrived_.clear();
    // A result is stored only while its link still has the address that was checked: a late answer
    // must not stand for a link that is no longer the one checked.
    std::vector<bool> still_checked(arrived.size(), false);
    const bool written = services_.data.change([&](profile::Document& document) {
        bool changed = false;
        for (std::size_t i = 0; i < arrived.size(); ++i) {
            const std::string_view key = as_c_string(arrived[i].name);
            still_checked[i] = document.value(link_section(), key) &&
                               read_entry_in(document, link_section(), Text(key)) == arrived[i].address;
            if (still_checked[i]) {
                changed =
                    document.set_value(link_check_section(), key, format_link_check(arrived[i].result)) || changed;
            }
        }
        return changed;
    });
    for (std::size_t i = 0; i < arrived.size(); ++i) {
        const ArrivedCheck& check = arrived[i];
        checking_.erase({check.name, check.address});
        if (still_checked[i]) {
            checked_at_[check.name] = check.result.checked_at;
            show_check_status(check.name, check.address, check_status_text(check.result));
            check_unsaved_ = check_unsaved_ || !written;
        } else {
            // The link was removed or given another address meanwhile: a row of the new address keeps
            // what it shows. A row still showing the address that was checked (the file was changed
            // by another copy of the program) shows what the file holds.
            show_check_status(
                check.name, check.address,
                check_status_text(parse_link_check(services_.data.read_entry(link_check_section(), check.name))));
        }
    }
    if (report_failure && check_unsaved_ && checking_.empty()) {
        check_unsaved_ = false;
        report_save_failure();
    }
}

void LinkManagerWindow::show_check_status(const Text& name, const Text& address, const Text& status) {
    for (int row = 0; row < model_->row_count(); ++row) {
        if (profile::same_name(model_->key(row), name) && model_->cell(row, address_column) == address) {
            model_->set_cell(row, status_column, status);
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
