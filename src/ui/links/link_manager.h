#pragma once

// The link manager "添加可选链接": the stored combination links in a list with check boxes, two edit
// boxes to add one, and the buttons that add and remove them. The list's context menu checks links in
// the background, imports them from a file or an address and exports them, manages the subscriptions
// and sorts the links by their last check. It announces every
// change of the stored links (linksChanged), so that whoever shows them can show them again. Each
// control's object name is the name the program has always given it (编辑框1, 超级列表框1, ...).

#include "store/link_check.h"
#include "store/play_check.h"
#include "store/records.h"
#include "text/text.h"
#include "ui/kit/services.h"

#include <QDialog>
#include <QString>

#include <map>
#include <set>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace lorvane {

class CheckListModel;
class CheckListRows;
class DataSnapshot;
class SubscriptionUpdater;
struct HttpResponse;

// The two forms of a link file, as the export dialog's filter names them.
enum class LinkFileFormat { text, json };
struct LinkFileChoice {
    QString path;
    LinkFileFormat format = LinkFileFormat::text;
};

class LinkManagerWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkManagerWindow)

public:
    // Builds the controls and runs prepare_link_manager(), so the list is filled before it is shown.
    // The window is a dialog of `owner`.
    // `pasted`: the main window's pasted text, whose site the checks and the 状态 column are for.
    LinkManagerWindow(Services services, QWidget& owner, Text pasted = {});
    ~LinkManagerWindow() override;

    // The creation handler: lists the links when the file has a link section with entries.
    void prepare_link_manager();

    // Rebuilds the rows from listed_names() and the values in the data file; each row keeps its key.
    void fill_link_list(const DataSnapshot& data);

    // The keys of "可选组合链接" as the manager last listed them.
    const TextList& listed_names() const { return link_names_; }

    // A left click anywhere in the list: the first selected row's name and address into the edit
    // boxes, both emptied when no row is selected.
    void copy_row_to_edit_boxes();

    // "添加" (close_after) and "连续添加": checks the two edit boxes against the data file, asks where
    // the name or address exists already, stores the link and confirms it with the add notice.
    void add_link(bool close_after);

    // "删除选中" and "全部清空": ask first, then remove the ticked links or every link.
    void remove_ticked_links();
    void remove_all_links();

    // The text pasted into the main window, which the checks combine with each link's address as the
    // main window does; while it names no site, the newest history record's address stands in, and
    // with neither the checks fetch each link's own address. The 状态 column shows each link's result
    // for that site (its last result when there is none).
    void set_pasted_text(const Text& pasted);

    // "检测选中链接" and "检测全部链接": checks each link's combined address in the background, for a
    // video where the play check can run, otherwise fetching it. The
    // first checks the ticked links, as "删除选中" removes them, or the highlighted ones when none is
    // ticked. A
    // link still being checked at its present address is not checked again meanwhile; one given
    // another address since is. Each result goes into "链接检测" (and "播放检测" for the site) and the
    // list's 状态 column when its
    // answer arrives, as long as the link still has the address that was checked.
    void check_selected_links();
    void check_all_links();
    // Checks that have not answered yet, one per link and address.
    int checks_running() const { return static_cast<int>(checking_.size()); }

    // "导入链接...": reads the file, adds its new links under free names in one write, relists them
    // and tells how many went in and how many were skipped. The dialog only picks the path.
    void import_links_from(const QString& path);
    // "从网址导入..." in the import dialog: fetches the list in the background (http and https only,
    // at most 5 redirects and 2 MiB) and imports it as a file when it arrives, or says why it could
    // not. The window stays usable meanwhile.
    void import_links_from_address(const Text& address);
    // Imports from an address that have not answered yet.
    int address_imports_running() const { return address_imports_; }
    // "导出链接...": every stored link, as JSON or as text lines, then a box that says how many.
    void export_links_to(const QString& path, LinkFileFormat format);
    // What the export dialog's choice means: the chosen filter decides the format, and a name without
    // an extension gets the filter's.
    static LinkFileChoice export_target(const QString& chosen_path, const QString& chosen_filter);

    // "按检测结果排序": live links by speed, then the unchecked ones, then the failed ones.
    void sort_by_check_results();

    // "订阅管理...": the subscription dialog, modal over the manager. Its updates run on in the
    // background after it closes, as long as the manager is open; what they add is listed when they end.
    void open_subscriptions();
    SubscriptionUpdater& subscription_updater() const { return *updater_; }

    // The box that tells a write to the data file failed.
    static void report_save_failure();

    CheckListModel& list_model() const { return *model_; }

signals:
    // The stored links changed (added or removed), or a change was tried and failed.
    void linksChanged();

private:
    void set_up_controls();
    void set_tab_order();
    // Store: writes the link, relists it and confirms it; true when it reached the file.
    bool store_link(const Text& name, const Text& address);
    // The listing follows the file after a change.
    void relist_links(const DataSnapshot& data);
    // Whether the rows show exactly these links, in this order: each row's name and address.
    bool shows_links(const std::vector<CombinationLink>& links) const;
    // Rows for links that were stored after the listed ones and never checked, numbered on from them;
    // then the rows put in place.
    CheckListRows link_rows_after_list(const std::vector<CombinationLink>& links) const;
    void append_link_rows(std::vector<CombinationLink> links, const CheckListRows& rows);

    void set_up_context_menu();
    void choose_import_file();
    void choose_import_address();
    // The links read from a file or an address, imported in one write, relisted and counted in a box.
    void import_list(std::string_view bytes);
    void choose_export_file();
    // After an update of a subscription: the links and their statuses as the file holds them now.
    void relist_after_update();
    void check_links(const TextList& names);
    // Stamps a result and keeps it for store_arrived_checks, which runs once the results that arrived
    // with it have been stamped too.
    void finish_check(const Text& name, const Text& address, LinkCheckResult result);
    // The page the checks combine the links with, and its site, from the pasted text and the file.
    void aim_checks(const DataSnapshot& data);
    // Stores the results that have arrived in one write of the data file and shows them; tells of a
    // failed write once every check has answered, when `report_failure`.
    void store_arrived_checks(bool report_failure);
    // A status for the 状态 cell of every row of this name that shows this address.
    struct ShownStatus {
        Text name;
        Text address;
        Text status;
    };
    // Shows them all in one pass over the rows (a later status of the same row wins), so that checking
    // every link of a long list costs the list once and not once per link.
    void show_check_statuses(const std::vector<ShownStatus>& statuses);
    // The hint over the empty list comes and goes with the rows.
    void update_empty_hint();
    // The 状态 cells' colours (alive green, failed red) and tooltips (when the check was made).
    void set_up_status_look();

    const Services services_;
    TextList link_names_;
    Text pasted_text_;
    Text check_target_; // empty: no site, each link's own address is fetched
    Text check_host_;
    // The links whose check has not answered yet: each name with the address the check is for.
    std::set<std::pair<Text, Text>> checking_;
    // When each listed link's shown result was checked, by its name as listed: the 状态 cell's tooltip.
    std::map<Text, Text> checked_at_;
    // Results not yet stored, each with the link, the address it is for and its site.
    std::vector<CheckToStore> arrived_;
    // A result that could not be written is reported once the running checks have all answered, so
    // that checking every link of a read-only file shows one box and not one per link.
    bool check_unsaved_ = false;
    int address_imports_ = 0;

    QLabel* const name_label;
    QLineEdit* const name_edit;
    QLabel* const address_label;
    QLineEdit* const address_edit;
    QPushButton* const add_button;
    QPushButton* const add_more_button;
    QPushButton* const remove_ticked_button;
    QPushButton* const remove_all_button;
    QTableView* const link_list;
    CheckListModel* const model_;
    QLabel* const empty_hint;
    QAction* const check_selected_action;
    QAction* const check_all_action;
    QAction* const import_action;
    QAction* const export_action;
    QAction* const sort_action;
    QAction* const subscriptions_action;
    SubscriptionUpdater* const updater_;
};

} // namespace lorvane
