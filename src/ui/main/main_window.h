#pragma once

// The main window: the address to combine, the link selector, the shortcut grid, the toolbar button
// of the history and the announcement strip. Each control's object name is the name the program has
// always given it (编辑框1, 组合框1, ...); tests find the controls by those names.

#include "store/link_check.h"
#include "text/text.h"
#include "ui/kit/services.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace lorvane {

class AddressPickup;
class AutoChecks;
class DataSnapshot;
class MarqueeLabel;

class MainWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // Builds the controls and runs prepare_main_window(), so the window is ready before it is shown.
    explicit MainWindow(Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The creation handler: makes the data folder, fills the selector when the file has links,
    // restores the remembered selection and, last, fetches the announcement.
    void prepare_main_window();

    // Empties 组合框1 and adds the keys of "可选组合链接" in file order; no item is selected after.
    void fill_link_selector(const DataSnapshot& data);

    // Selects the item whose index "组合框配置" remembers, clamped to the items there are.
    void restore_link_selection(const DataSnapshot& data);

    // The user picked an item: remember its index. Selections made by code do not come here.
    void save_link_selection();

    // The click on 组合打开按钮 ("组合全屏打开"), or Ctrl+Enter in 编辑框1: the chosen link's address
    // followed by the text of 编辑框1 goes to the browser at once; the opening is recorded, stamped
    // with the moment of the click, once the pasted page's title has arrived or could not be had,
    // also when the browser could not be started. The window keeps working meanwhile.
    void combine_and_open();

    // What 编辑框1 holds, as GBK text: the link checks combine it as a combine would.
    Text pasted_address() const;

    // Every link with its result for the site of the pasted address (the newest history record's
    // while none is pasted): plays, fastest first; then those that only answered; then the unchecked;
    // then the failed.
    struct RankedLink {
        Text name;
        std::optional<LinkCheckResult> result;
    };
    std::vector<RankedLink> ranked_links(const DataSnapshot& data) const;
    // The site whose results the marks and the menu show: the pasted address's, else the newest
    // record's; none while the file holds no result at all.
    Text site_of_results(const DataSnapshot& data) const;
    // The arrow menu beside "组合全屏打开" filled anew: "换一条线路", then the first 40 ranked links
    // and, after them, how many more there are.
    void fill_ranked_menu();
    // A link chosen from the ranked menu: opens the pasted address with it as a combine does,
    // record included; the selector shows it, "默认选中项" stays.
    void open_with_ranked_link(const Text& name);
    // Ctrl+N "换一条线路": the next link in the ranking after the one used last.
    void open_next_link();
    // Checks started by pastes that have not answered, and those still waiting their turn.
    int auto_checks_pending() const;

    // Openings whose title is still being fetched.
    int pending_openings() const { return static_cast<int>(pending_openings_.size()); }

    // Asks the announcement server for the text of 透明标签1, which shows it when it arrives; an
    // error status, an empty answer or none at all leave the strip empty.
    void show_announcement();
    // A tick of 时钟1: the strip one pixel to the left, back at the right once it has passed.
    void move_marquee();

public slots:
    // The stored links changed: the selector shows them again, at the remembered index.
    void refresh_link_selector();
    // An address chosen elsewhere (a history record) replaces the text of 编辑框1.
    void set_pasted_address(const QString& address);

signals:
    // "默认链接设置" was clicked: the link manager is wanted.
    void linkManagerRequested();
    // The toolbar's button was clicked or pressed, or Ctrl+H: the history window is wanted.
    void historyRequested();

protected:
    // Each opening whose title has not arrived is recorded now, with an empty title: closing never
    // loses an opening, and never waits for the network.
    void closeEvent(QCloseEvent* event) override;
    // A palette changed to dark or light gives the toolbar's word a colour that stands out on it.
    void changeEvent(QEvent* event) override;

private:
    struct PendingOpening {
        Text stamp;
        Text address;
    };

    // The combine with the link `name`, the selector filled and showing its choice already.
    void open_with_link(const DataSnapshot& data, const Text& name);
    // Each selector item's mark for the site the checks look at now.
    void show_site_results(const DataSnapshot& data);
    // 编辑框1 has held the same text for a moment: the marks follow its site, and its links are
    // checked unless "粘贴后自动检测" is 0.
    void address_settled();
    void set_up_ranked_menu();
    // Selects the item of `name` without remembering it.
    void show_link_in_selector(const Text& name);

    // Gives `address` to the browser; a box tells, later, when the browser could not be started.
    void hand_to_browser(const Text& address);
    // Records the opening `id` with `title`, unless it was recorded already.
    void finish_opening(std::uint64_t id, const Text& title);
    void show_marquee_text(const Text& announcement);
    void show_first_start_hint();

    // The stored name of the selector's current item, byte for byte; empty when none is selected.
    Text chosen_link_name() const;
    void open_history_from_toolbar(QAction* action);
    void show_browse_picture();

    void set_up_top_row();
    void set_up_selector();
    void set_up_shortcut_grid();
    void set_up_marquee();
    void set_tab_order();
    // 编辑框1 from the clipboard and from drops (address_pickup.cpp).
    void set_up_address_pickup();

    const Services services_;
    std::map<std::uint64_t, PendingOpening> pending_openings_;
    std::uint64_t next_opening_ = 1;

    QLabel* const address_label;
    QToolBar* const history_toolbar;
    QAction* const browse_action; // the toolbar's only button (index 0): the history window
    QPlainTextEdit* const address_edit;
    QPushButton* const combine_button;
    QPushButton* const link_manager_button;
    QLabel* const shortcuts_label;
    QLabel* const selector_label;
    QComboBox* const link_selector;
    std::array<QPushButton*, 10> shortcut_buttons{}; // in the order of site_shortcuts()
    MarqueeLabel* const marquee_label;
    QTimer* const marquee_timer;
    AddressPickup* address_pickup = nullptr;
    QToolButton* const ranked_button;
    QMenu* const ranked_menu;
    QAction* const next_link_action;
    QTimer* const address_settle_timer;
    AutoChecks* const auto_checks;
    // The link the last combine opened.
    Text last_used_link_;
};

} // namespace lorvane
