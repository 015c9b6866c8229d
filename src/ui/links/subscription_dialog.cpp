/*
 * Shows the stored subscriptions in a read-only table and lets the user add, remove and refresh
 * them. Every rebuild reads the data file afresh through fill_subscription_list, which also
 * records each row's address in addresses_, so a removal acts on the address its row was filled
 * from. Adding stores the address and then hands it to the shared updater. Removing writes to the
 * store, and "立即更新" goes to the updater; both then rebuild the list. The updater's updateFinished
 * signal rebuilds the list again, so a row showing "更新中..." changes once its fetch has been
 * merged.
 */
#include "ui/links/subscription_dialog.h"

#include "store/snapshot.h"
#include "store/subscription.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"
#include "ui/links/address_prompt.h"
#include "ui/links/link_manager.h"
#include "ui/links/subscription_updater.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// Fixed layout in client pixels: the list spans 8 to 552 across the 560-wide client, and the three
// 96-wide buttons sit 8 apart below it, at x 8, 112 and 216.
constexpr QSize client_size{560, 296};
constexpr QRect subscription_list_place{8, 8, 544, 248};
constexpr QRect add_button_place{8, 264, 96, 24};
constexpr QRect remove_button_place{112, 264, 96, 24};
constexpr QRect update_button_place{216, 264, 96, 24};

struct Column {
    const char16_t* title;
    int width;
};
// 地址, 上次更新, 链接数, 上次错误: together as wide as the list within its frame.
constexpr Column columns[] = {{u"地址", 222}, {u"上次更新", 150}, {u"链接数", 56}, {u"上次错误", 112}};
// Index of the 上次更新 column; the other cells use the literal indexes 0, 2 and 3, which must follow
// the order of columns.
constexpr int updated_column = 1;
// Added to the font height to give each fixed row its height: with a 16-pixel font, rows are 20
// pixels high.
constexpr int row_text_padding = 4;

// The flags leave out Qt::ItemIsEditable, so cells can be selected but not edited; the table owns
// the item once setItem is given it.
QTableWidgetItem* cell_of(const Text& text) {
    auto* item = new QTableWidgetItem(to_qstring(text));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// The list is filled only after the updateFinished connection is made, so an update that ends
// later still reaches the rows; the list and the buttons have the dialog as parent, which deletes
// them.
SubscriptionDialog::SubscriptionDialog(Services services, SubscriptionUpdater& updater, QWidget& owner)
    : QDialog(&owner), services_(std::move(services)), updater_(updater), subscription_list(new QTableWidget(this)),
      add_button(new QPushButton(this)), remove_button(new QPushButton(this)), update_button(new QPushButton(this)) {
    setObjectName(u"订阅管理"_s);
    setWindowTitle(u"订阅管理"_s);
    set_up_dialog_frame(*this, client_size, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    set_up_controls();
    connect(&updater_, &SubscriptionUpdater::updateFinished, this, &SubscriptionDialog::fill_subscription_list);
    fill_subscription_list();
}

void SubscriptionDialog::set_up_controls() {
    subscription_list->setObjectName(u"订阅列表"_s);
    subscription_list->setGeometry(subscription_list_place);
    // The column count comes from the array, so an entry added to columns adds a column.
    subscription_list->setColumnCount(static_cast<int>(std::size(columns)));
    QStringList titles;
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        titles << QString::fromUtf16(columns[i].title);
        subscription_list->setColumnWidth(static_cast<int>(i), columns[i].width);
    }
    subscription_list->setHorizontalHeaderLabels(titles);
    subscription_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    subscription_list->horizontalHeader()->setHighlightSections(false);
    // Rows as low as the link manager's.
    subscription_list->verticalHeader()->hide();
    subscription_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    subscription_list->verticalHeader()->setDefaultSectionSize(subscription_list->fontMetrics().height() +
                                                               row_text_padding);
    // Whole rows are selected, so selectedRows in remove_selected_subscriptions yields each
    // highlighted row once.
    subscription_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    subscription_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    subscription_list->setWordWrap(false);

    place_button(*add_button, u"添加订阅按钮", add_button_place, u"添加订阅");
    place_button(*remove_button, u"删除订阅按钮", remove_button_place, u"删除订阅");
    place_button(*update_button, u"立即更新按钮", update_button_place, u"立即更新");
    connect(add_button, &QPushButton::clicked, this, &SubscriptionDialog::choose_address_to_add);
    connect(remove_button, &QPushButton::clicked, this, &SubscriptionDialog::remove_selected_subscriptions);
    connect(update_button, &QPushButton::clicked, this, &SubscriptionDialog::update_now);
}

void SubscriptionDialog::fill_subscription_list() {
    // Each fill loads a fresh snapshot, so the rows show any writes made since the last fill, the
    // updater's included.
    const std::vector<Subscription> subscriptions = stored_subscriptions(DataSnapshot::load(services_.data).document());
    // Rebuilt in step with the rows: entry i of addresses_ is the address of row i.
    addresses_.clear();
    // setRowCount drops the rows past the new count, so the table shrinks after a removal, and
    // setItem replaces the old cells of the rows kept.
    subscription_list->setRowCount(static_cast<int>(subscriptions.size()));
    for (std::size_t i = 0; i < subscriptions.size(); ++i) {
        const Subscription& subscription = subscriptions[i];
        const int row = static_cast<int>(i);
        addresses_.push_back(subscription.address);
        // An update under way wins over a stored time, so a subscription updated before shows
        // "更新中..." rather than its last time; an empty updated_at means none has succeeded yet.
        const Text updated = updater_.is_updating(subscription.address) ? gbk("更新中...")
                             : subscription.updated_at.empty()          ? gbk("未更新")
                                                                        : subscription.updated_at;
        subscription_list->setItem(row, 0, cell_of(subscription.address));
        subscription_list->setItem(row, updated_column, cell_of(updated));
        subscription_list->setItem(row, 2, cell_of(format_integer(subscription.links)));
        subscription_list->setItem(row, 3, cell_of(subscription.error));
    }
}

void SubscriptionDialog::choose_address_to_add() {
    if (const std::optional<Text> address =
            ask_for_address(*this, u"订阅地址对话框"_s, u"添加订阅"_s, u"订阅地址(http:// 或 https:// 开头):"_s)) {
        add_subscription_address(*address);
    }
}

bool SubscriptionDialog::add_subscription_address(const Text& address) {
    // Trimmed first, so blanks around a pasted address reach neither the check nor the file.
    const Text trimmed(trim_blanks(address));
    // A non-empty problem text is the reason the address is refused, and it is shown as it stands.
    if (const Text problem = subscription_address_problem(trimmed); !problem.empty()) {
        MessageBox::information(problem);
        return false;
    }
    switch (add_subscription(services_.data, trimmed)) {
    case SubscriptionAdded::exists:
        MessageBox::information(gbk("这个订阅已经在列表中。"));
        return false;
    case SubscriptionAdded::refused: // not after the check above
    case SubscriptionAdded::failed:
        LinkManagerWindow::report_save_failure();
        return false;
    case SubscriptionAdded::added:
        break;
    }
    // The first update follows at once: a subscription is added for its links.
    updater_.update({trimmed});
    // Filled after the update has started, so the new row already reads "更新中..." unless its fetch
    // has answered by now.
    fill_subscription_list();
    return true;
}

void SubscriptionDialog::remove_selected_subscriptions() {
    bool written = true;
    for (const QModelIndex& index : subscription_list->selectionModel()->selectedRows()) {
        // A selected row with no recorded address is skipped.
        if (index.row() < static_cast<int>(addresses_.size())) {
            // remove_subscription runs before the &&, so every selected row is tried even after a
            // failed write; written ends false if any write failed.
            written = remove_subscription(services_.data, addresses_[static_cast<std::size_t>(index.row())]) && written;
        }
    }
    // Rebuilt once after all the removals, because addresses_ is read by row index throughout the
    // loop.
    fill_subscription_list();
    if (!written) {
        LinkManagerWindow::report_save_failure();
    }
}

void SubscriptionDialog::update_now() {
    // update_all skips subscriptions already under way; the fill that follows shows the started
    // ones as "更新中...".
    updater_.update_all();
    fill_subscription_list();
}

} // namespace lorvane
