// The link manager window, its list of stored links and the click that copies a row into the edit
// boxes. Adding and removing links live in link_adding.cpp and link_removal.cpp.

#include "ui/links/link_manager.h"

#include "store/data_file.h"
#include "store/link_check.h"
#include "store/snapshot.h"
#include "store/subscription.h"
#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/look.h"
#include "ui/kit/widget_text.h"
#include "ui/links/check_status.h"
#include "ui/links/subscription_updater.h"

#include <QAction>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// The window was drawn as 479 x 412 pixels with a Windows frame, its list at 8, 120 (456 x 256). It is
// wider now by the 状态 column and by room for five-digit numbers beside the check box, so that every
// link's number, name and whole status show together; the controls keep their places, the edit boxes
// and the list reach as far right as before plus that width, with the same 8-pixel margin at the right
// and the bottom as at the left.
constexpr int status_column_width = 120;
constexpr int number_width_added = 14;
constexpr int width_added = status_column_width + number_width_added;
constexpr QSize client_size{472 + width_added, 384};

constexpr QRect name_label_place{8, 8, 64, 24};
constexpr QRect name_edit_place{72, 8, 384 + width_added, 24};
constexpr QRect address_label_place{8, 56, 64, 24};
constexpr QRect address_edit_place{72, 56, 384 + width_added, 24};
constexpr QRect add_button_place{16, 88, 96, 24};
constexpr QRect add_more_button_place{128, 88, 96, 24};
constexpr QRect remove_ticked_button_place{240, 88, 96, 24};
constexpr QRect remove_all_button_place{352, 88, 96, 24};
constexpr QRect link_list_place{8, 120, 456 + width_added, 256};

constexpr int number_column_width = 50 + number_width_added;
constexpr int name_column_width = 150;
constexpr int address_column_width = 239;
constexpr int name_column = 1;
constexpr int address_column = 2;
constexpr int status_column = 3;

std::vector<CheckListColumn> link_columns() {
    return {{gbk("序号"), number_column_width},
            {gbk("名称"), name_column_width},
            {gbk("地址"), address_column_width},
            {gbk("状态"), status_column_width}};
}

// Reports every left click, once the view has handled it: a press selects the row under it (or
// clears the selection on empty space) and the release ticks a check box, so the selection the
// handler reads is the one the click left behind.
class LinkListView : public QTableView {
public:
    explicit LinkListView(QWidget* parent) : QTableView(parent) {}

    std::function<void()> on_left_click;
    // Covers the viewport whatever its size; the rows are drawn under it.
    QWidget* overlay = nullptr;

protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Resize && overlay != nullptr) {
            overlay->setGeometry(viewport()->rect());
        }
        return QTableView::viewportEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        QTableView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && on_left_click) {
            on_left_click();
        }
    }
};

} // namespace

LinkManagerWindow::LinkManagerWindow(Services services, QWidget& owner, Text pasted)
    : QDialog(&owner), services_(std::move(services)), pasted_text_(std::move(pasted)), name_label(new QLabel(this)),
      name_edit(new QLineEdit(this)), address_label(new QLabel(this)), address_edit(new QLineEdit(this)),
      add_button(new QPushButton(this)), add_more_button(new QPushButton(this)),
      remove_ticked_button(new QPushButton(this)), remove_all_button(new QPushButton(this)),
      link_list(new LinkListView(this)), model_(new CheckListModel(link_columns(), this)),
      empty_hint(new QLabel(link_list->viewport())), check_selected_action(new QAction(link_list)),
      check_all_action(new QAction(link_list)), import_action(new QAction(link_list)),
      export_action(new QAction(link_list)), sort_action(new QAction(link_list)),
      subscriptions_action(new QAction(link_list)), updater_(new SubscriptionUpdater(services_, this)) {
    setObjectName(u"添加可选链接"_s);
    setWindowTitle(u"添加可选链接"_s);
    set_up_dialog_frame(*this, client_size,
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    set_up_controls();
    set_tab_order();
    connect(updater_, &SubscriptionUpdater::linksAdded, this, &LinkManagerWindow::linksChanged);
    connect(updater_, &SubscriptionUpdater::updateFinished, this, &LinkManagerWindow::relist_after_update);

    prepare_link_manager();
}

LinkManagerWindow::~LinkManagerWindow() {
    // Answers that arrived just before the window closed are still kept; nobody is left to be told
    // that the file refused them.
    store_arrived_checks(false);
}

void LinkManagerWindow::set_up_controls() {
    place_label(*name_label, u"标签1", name_label_place, u"显示名称:");
    name_edit->setObjectName(u"编辑框1"_s);
    name_edit->setGeometry(name_edit_place);
    place_label(*address_label, u"标签2", address_label_place, u"链接地址:");
    address_edit->setObjectName(u"编辑框2"_s);
    address_edit->setGeometry(address_edit_place);

    place_button(*add_button, u"添加按钮", add_button_place, u"添加");
    place_button(*add_more_button, u"连续添加按钮", add_more_button_place, u"连续添加");
    place_button(*remove_ticked_button, u"删除选中按钮", remove_ticked_button_place, u"删除选中");
    place_button(*remove_all_button, u"全部清空按钮", remove_all_button_place, u"全部清空");
    connect(add_button, &QPushButton::clicked, this, [this] { add_link(true); });
    connect(add_more_button, &QPushButton::clicked, this, [this] { add_link(false); });
    connect(remove_ticked_button, &QPushButton::clicked, this, &LinkManagerWindow::remove_ticked_links);
    connect(remove_all_button, &QPushButton::clicked, this, &LinkManagerWindow::remove_all_links);

    link_list->setObjectName(u"超级列表框1"_s);
    link_list->setGeometry(link_list_place);
    setup_check_list(*link_list, *model_);
    // Tab leaves the list for the buttons instead of walking its cells.
    link_list->setTabKeyNavigation(false);
    static_cast<LinkListView*>(link_list)->on_left_click = [this] { copy_row_to_edit_boxes(); };

    empty_hint->setObjectName(u"空列表提示"_s);
    // What to do here: this window is where links are added.
    empty_hint->setText(u"在上方输入显示名称和链接地址,点击“添加”;\n或在列表上点右键导入链接"_s);
    empty_hint->setAlignment(Qt::AlignCenter);
    empty_hint->setWordWrap(true);
    // Clicks reach the list under it, which has no row to select there anyway.
    empty_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette grey = empty_hint->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::PlaceholderText));
    empty_hint->setPalette(grey);
    static_cast<LinkListView*>(link_list)->overlay = empty_hint;
    connect(model_, &CheckListModel::modelReset, this, &LinkManagerWindow::update_empty_hint);
    connect(model_, &CheckListModel::rowsInserted, this, &LinkManagerWindow::update_empty_hint);
    connect(model_, &CheckListModel::rowsRemoved, this, &LinkManagerWindow::update_empty_hint);
    update_empty_hint();

    set_up_context_menu();
    set_up_status_look();
}

void LinkManagerWindow::set_up_status_look() {
    model_->set_cell_roles([this](const CheckListModel& model, int row, int column, int role) -> QVariant {
        if (column != status_column) {
            return {};
        }
        const Text status = model.cell(row, column);
        if (role == Qt::ForegroundRole) {
            // Darker shades on a light list, lighter ones on a dark one, so that both read well.
            const bool dark = link_list->palette().color(QPalette::Base).lightness() < 128;
            if (status.starts_with(gbk("正常"))) {
                return QColor(dark ? QColor(0x57, 0xE3, 0x89) : QColor(0x1A, 0x7F, 0x37));
            }
            if (status.starts_with(gbk("失败"))) {
                return QColor(dark ? QColor(0xFF, 0x7B, 0x72) : QColor(0xC0, 0x1C, 0x28));
            }
            return {}; // unchecked or being checked: plain
        }
        if (role == Qt::ToolTipRole && status != check_running_status()) {
            const auto at = checked_at_.find(model.key(row));
            if (at != checked_at_.end() && !status.empty()) {
                return to_qstring(gbk("检测时间:") + at->second);
            }
        }
        return {};
    });
}

void LinkManagerWindow::update_empty_hint() {
    empty_hint->setVisible(model_->row_count() == 0);
}

void LinkManagerWindow::set_tab_order() {
    QWidget* previous = name_edit;
    for (QWidget* next : {static_cast<QWidget*>(address_edit), static_cast<QWidget*>(link_list),
                          static_cast<QWidget*>(add_button), static_cast<QWidget*>(add_more_button),
                          static_cast<QWidget*>(remove_ticked_button), static_cast<QWidget*>(remove_all_button)}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void LinkManagerWindow::prepare_link_manager() {
    const DataSnapshot data = DataSnapshot::load(services_.data);
    aim_checks(data);
    // A header without any "=" after it has nothing to list; the list stays empty.
    if (!section_present_with_entries(data.text(), link_section())) {
        return;
    }
    relist_links(data);
    fill_link_list(data);
}

void LinkManagerWindow::relist_links(const DataSnapshot& data) {
    link_names_ = data.list_section_keys(section_header(link_section()));
}

void LinkManagerWindow::fill_link_list(const DataSnapshot& data) {
    // Every listed name gets its row, also after a name whose value is empty: otherwise one empty
    // address would hide every link, and with them the way to remove it.
    const TextList& names = link_names_;
    checked_at_.clear();
    // The texts go into the rows' own buffer, no string of its own per cell.
    CheckListRows rows(link_columns().size());
    rows.reserve(names.size());
    // Most lists were never checked and hold no link a subscription dropped: then no row looks.
    const std::vector<std::optional<LinkCheckResult>> results = site_results(data.document(), names, check_host_);
    const bool any_dropped = data.document().section_offset(dropped_link_section()).has_value();
    const std::vector<std::string_view> addresses = data.read_entry_views(link_section(), names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Text& name = names[i];
        const std::string_view address = addresses[i];
        const std::optional<LinkCheckResult>& result = results[i];
        rows.add_row(name);
        rows.add_cell(format_integer(static_cast<std::int64_t>(i) + 1));
        rows.add_cell(name);
        rows.add_cell(address);
        if (!checking_.empty() && checking_.contains({name, Text(address)})) {
            rows.add_cell(check_running_status());
        } else if (any_dropped && is_dropped_link(data.document(), name, address)) {
            rows.add_cell(dropped_from_subscription_status());
        } else {
            rows.add_cell(check_status_text(result));
        }
        if (result) {
            checked_at_[name] = result->checked_at;
        }
    }
    model_->set_rows(std::move(rows));
}

bool LinkManagerWindow::shows_links(const std::vector<CombinationLink>& links) const {
    const CheckListRows& rows = model_->all_rows();
    if (links.size() != link_names_.size() || rows.size() != link_names_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (link_names_[i] != links[i].name || rows.key(i) != links[i].name ||
            rows.cell(i, address_column) != links[i].address) {
            return false;
        }
    }
    return true;
}

CheckListRows LinkManagerWindow::link_rows_after_list(const std::vector<CombinationLink>& links) const {
    CheckListRows rows(link_columns().size());
    rows.reserve(links.size());
    const Text unchecked = check_status_text(std::nullopt);
    std::size_t number = link_names_.size();
    for (const CombinationLink& link : links) {
        rows.add_row(link.name);
        rows.add_cell(format_integer(static_cast<std::int64_t>(++number)));
        rows.add_cell(link.name);
        rows.add_cell(link.address);
        const bool running = !checking_.empty() && checking_.contains({link.name, link.address});
        rows.add_cell(running ? check_running_status() : unchecked);
    }
    return rows;
}

void LinkManagerWindow::append_link_rows(std::vector<CombinationLink> links, const CheckListRows& rows) {
    link_names_.reserve(link_names_.size() + links.size());
    for (CombinationLink& link : links) {
        if (!checked_at_.empty()) {
            checked_at_.erase(link.name);
        }
        link_names_.push_back(std::move(link.name));
    }
    model_->append_rows(rows);
}

void LinkManagerWindow::copy_row_to_edit_boxes() {
    const int row = current_row(*link_list);
    name_edit->setText(to_qstring(model_->cell(row, name_column)));
    address_edit->setText(to_qstring(model_->cell(row, address_column)));
}

} // namespace lorvane
