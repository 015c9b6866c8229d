#include "ui/main/main_window.h"

#include "ui/kit/app_icon.h"
#include "ui/kit/look.h"
#include "ui/kit/widget_text.h"
#include "ui/main/auto_checks.h"
#include "ui/main/marquee.h"
#include "ui/main/selector_box.h"
#include "ui/main/site_shortcuts.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// The window was drawn as 704 x 319 pixels with a Windows frame. Here the window manager adds its own
// frame, so the client area is chosen to hold every control with the same 8-pixel margin at the right
// as at the left, and the 20-pixel announcement strip at 264 with a little room below it. The arrow
// button of the ranked menu came later: the window grew by its width, and nothing else moved.
constexpr QSize client_size{716, 288};

constexpr QRect address_label_place{16, 0, 96, 24};
constexpr QRect history_toolbar_place{88, 0, 48, 24};
constexpr QSize browse_picture_size{40, 20};
// The toolbar stands a shade darker than the window behind it: 232 on the light grey of 239.
constexpr int toolbar_shade_percent = 103;
constexpr QRect address_edit_place{8, 24, 520, 88};
constexpr QRect combine_button_place{536, 24, 152, 32};
constexpr QRect link_manager_button_place{536, 73, 152, 32};
constexpr QRect shortcuts_label_place{8, 112, 144, 40};
constexpr QRect selector_label_place{392, 112, 88, 40};
constexpr QRect link_selector_place{490, 122, 198, 20};
// About 140 pixels of list below the field: 16-pixel rows at the 12-pixel font.
constexpr int selector_visible_items = 8;

constexpr QSize shortcut_button_size{128, 40};
constexpr QPoint shortcut_grid_origin{8, 160};
constexpr int shortcut_column_step = 136; // 128 wide, 8-pixel gap
constexpr int shortcut_row_step = 56;
constexpr int shortcut_columns = 5;

constexpr QRect marquee_label_place{0, 264, 1880, 20};
constexpr int marquee_period_ms = 20;

} // namespace

MainWindow::MainWindow(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), address_label(new QLabel(this)),
      history_toolbar(new QToolBar(this)), browse_action(history_toolbar->addAction(QString())),
      address_edit(new QPlainTextEdit(this)), combine_button(new QPushButton(this)),
      link_manager_button(new QPushButton(this)), shortcuts_label(new QLabel(this)), selector_label(new QLabel(this)),
      link_selector(new SelectorBox(this)), marquee_label(new MarqueeLabel(this)), marquee_timer(new QTimer(this)),
      ranked_button(new QToolButton(this)), ranked_menu(new QMenu(this)), next_link_action(new QAction(this)),
      address_settle_timer(new QTimer(this)), auto_checks(new AutoChecks(services_, this)) {
    setWindowTitle(u"Lorvane V2020  Quenmoor-作者:Tavrik"_s);
    set_up_fixed_window(*this, client_size);

    set_up_top_row();
    set_up_ranked_menu();
    set_up_selector();
    set_up_shortcut_grid();
    set_up_marquee();
    set_tab_order();
    set_up_address_pickup();

    prepare_main_window();
}

MainWindow::~MainWindow() = default;

void MainWindow::set_up_top_row() {
    place_label(*address_label, u"标签1", address_label_place, u"被组合链接:");

    history_toolbar->setObjectName(u"工具条_网页"_s);
    history_toolbar->setGeometry(history_toolbar_place);
    history_toolbar->setMovable(false);
    history_toolbar->setFloatable(false);
    history_toolbar->setIconSize(browse_picture_size);
    show_browse_picture();
    history_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The 48 x 24 bar has just room for the 40 x 20 picture when the style adds no margins of its own.
    if (QLayout* bar_layout = history_toolbar->layout()) {
        bar_layout->setContentsMargins(0, 0, 0, 0);
        bar_layout->setSpacing(0);
    }
    history_toolbar->setAutoFillBackground(true);
    follow_palette(*history_toolbar, [](const QPalette& natural, QPalette& own) {
        const QColor shade = natural.color(QPalette::Window).darker(toolbar_shade_percent);
        own.setColor(QPalette::Window, shade);
        own.setColor(QPalette::Button, shade);
    });
    // Reached with Tab, last, and with Ctrl+H from anywhere in the window.
    if (QWidget* button = history_toolbar->widgetForAction(browse_action)) {
        button->setFocusPolicy(Qt::TabFocus);
    }
    browse_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // The toolbar covers the right end of the label's box.
    history_toolbar->raise();

    address_edit->setObjectName(u"编辑框1"_s);
    address_edit->setGeometry(address_edit_place);
    address_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    address_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    address_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Addresses have no blanks to break at, so a long one breaks anywhere.
    address_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Enter inserts a line break; Tab moves on to the next control; Ctrl+Enter presses "组合全屏打开".
    address_edit->setTabChangesFocus(true);
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* combine_keys = new QShortcut(QKeySequence(keys), address_edit);
        combine_keys->setContext(Qt::WidgetShortcut);
        connect(combine_keys, &QShortcut::activated, combine_button, &QPushButton::click);
    }

    place_button(*combine_button, u"组合打开按钮", combine_button_place, u"组合全屏打开");
    place_button(*link_manager_button, u"组合打开按钮1", link_manager_button_place, u"默认链接设置");
    connect(combine_button, &QPushButton::clicked, this, &MainWindow::combine_and_open);
    connect(link_manager_button, &QPushButton::clicked, this, &MainWindow::linkManagerRequested);
    connect(history_toolbar, &QToolBar::actionTriggered, this, &MainWindow::open_history_from_toolbar);
}

void MainWindow::show_browse_picture() {
    browse_action->setIcon(QIcon(browse_picture(palette().color(QPalette::Window))));
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        show_browse_picture();
    }
    QWidget::changeEvent(event);
}

void MainWindow::open_history_from_toolbar(QAction* action) {
    // The toolbar reports the clicked button by its index; only the first (and only) one opens the
    // history.
    if (history_toolbar->actions().indexOf(action) == 0) {
        emit historyRequested();
    }
}

void MainWindow::set_up_selector() {
    place_label(*selector_label, u"标签4", selector_label_place, u"默认组合链接:");

    link_selector->setObjectName(u"组合框1"_s);
    link_selector->setGeometry(link_selector_place);
    link_selector->setEditable(true);
    // Typed text is never added to the list, and nothing completes it from the items.
    link_selector->setInsertPolicy(QComboBox::NoInsert);
    link_selector->setCompleter(nullptr);
    link_selector->setMaxVisibleItems(selector_visible_items);
    link_selector->setItemDelegate(new MarkedItemDelegate(link_selector));
    // Only the user's pick from the list is remembered; a selection set by code, a typed name, the
    // wheel and the arrow keys over the closed box raise nothing.
    connect(static_cast<SelectorBox*>(link_selector), &SelectorBox::picked, this, &MainWindow::save_link_selection);
}

void MainWindow::set_up_shortcut_grid() {
    place_label(*shortcuts_label, u"标签2", shortcuts_label_place, u"在线影视直达快捷方式:");
    const auto& shortcuts = site_shortcuts();
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        const int column = static_cast<int>(i) % shortcut_columns;
        const int row = static_cast<int>(i) / shortcut_columns;
        const QPoint top_left = shortcut_grid_origin + QPoint(column * shortcut_column_step, row * shortcut_row_step);
        auto* button = new QPushButton(this);
        shortcut_buttons[i] = button;
        place_button(*button, shortcuts[i].name, QRect(top_left, shortcut_button_size), shortcuts[i].caption);
        // A shortcut only opens its address: no control, no entry of the data file is touched.
        connect(button, &QPushButton::clicked, this,
                [this, address = shortcuts[i].address] { hand_to_browser(address); });
    }
}

void MainWindow::set_up_marquee() {
    place_label(*marquee_label, u"透明标签1", marquee_label_place, u"透明标签");
    // The server's text is shown as it stands, never as markup.
    marquee_label->setTextFormat(Qt::PlainText);
    // Only the text is painted, in the palette's text colour; the window shows through around it.
    // Moving the label repaints what it leaves and what it covers, so it leaves no trail.
    marquee_label->setAutoFillBackground(false);

    marquee_timer->setObjectName(u"时钟1"_s);
    marquee_timer->setInterval(marquee_period_ms);
    connect(marquee_timer, &QTimer::timeout, this, &MainWindow::move_marquee);
    marquee_timer->start();
}

void MainWindow::set_tab_order() {
    QWidget* previous = address_edit;
    const auto chain = [&previous](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    chain(combine_button);
    chain(ranked_button);
    chain(link_selector);
    chain(link_manager_button);
    for (QPushButton* button : shortcut_buttons) {
        chain(button);
    }
    // Last, so that the window still starts with the focus in the edit box.
    if (QWidget* history_button = history_toolbar->widgetForAction(browse_action)) {
        chain(history_button);
    }
}

Text MainWindow::pasted_address() const {
    return from_qstring(address_edit->toPlainText());
}

} // namespace lorvane
