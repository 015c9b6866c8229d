#pragma once

// "订阅管理": the subscriptions in a list (the list's address, its last successful update, how many
// links it gave then, and why its last update failed), with "添加订阅", "删除订阅" and "立即更新". The
// updates run in the background through the link manager's updater; the list follows each one as it
// ends. Each control's object name is its role in Chinese, as the program's other controls have.

#include "text/text.h"
#include "ui/kit/services.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace lorvane {

class SubscriptionUpdater;

class SubscriptionDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubscriptionDialog)

public:
    // Lists the subscriptions at once. `updater` outlives the dialog.
    SubscriptionDialog(Services services, SubscriptionUpdater& updater, QWidget& owner);

    // Rebuilds the rows from the data file; a subscription being updated shows "更新中...".
    void fill_subscription_list();
    // The addresses in the list's order, as their rows show them.
    const TextList& listed_addresses() const { return addresses_; }

    // "添加订阅" once an address is given: stores the subscription and starts its first update, or says
    // why it cannot (the address, a subscription stored already, a failed write). True when added.
    bool add_subscription_address(const Text& address);
    // "删除订阅": the highlighted subscriptions go; the links they added stay.
    void remove_selected_subscriptions();
    // "立即更新": every subscription, in the background.
    void update_now();

private:
    void set_up_controls();
    // The dialog with one address field that "添加订阅" opens.
    void choose_address_to_add();

    const Services services_;
    SubscriptionUpdater& updater_;
    TextList addresses_;

    QTableWidget* const subscription_list;
    QPushButton* const add_button;
    QPushButton* const remove_button;
    QPushButton* const update_button;
};

} // namespace lorvane
