// The links ranked for the pasted address's site: the marks of the selector's items, the arrow menu
// beside "组合全屏打开", Ctrl+N for the next link, and the checks a pasted address starts.

#include "ui/main/main_window.h"

#include "store/data_file.h"
#include "store/play_check.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/play_checker.h"
#include "ui/kit/widget_text.h"
#include "ui/main/auto_checks.h"
#include "ui/main/selector_box.h"
#include "web/address.h"

#include <QAction>
#include <QByteArray>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// Beside "组合全屏打开" (536..688), as high as it, in the room the window grew by.
constexpr QRect ranked_button_place{690, 24, 18, 32};
// Typing changes the text at every key: the checks wait until it has stood still this long.
constexpr int address_settle_ms = 300;
constexpr int menu_mark_size = 10;
// A menu builds and measures every entry before it shows: twenty thousand links would keep the user
// waiting for seconds, and nobody reads that far down. The best ones are listed; the rest stay in the
// link manager, which lists them all.
constexpr std::size_t ranked_menu_entries = 40;

// The mark of a result: green when a video played, amber when the page only answered (the probe
// could not run), red when it failed; none for a link not checked for the site.
std::optional<QColor> mark_colour(const std::optional<LinkCheckResult>& result) {
    switch (rank_of(result)) {
    case CheckRank::plays:
        return QColor(0x2e, 0x9d, 0x3a);
    case CheckRank::reachable:
        return QColor(0xc8, 0x8a, 0x00);
    case CheckRank::failed:
        return QColor(0xd0, 0x30, 0x30);
    case CheckRank::unchecked:
        break;
    }
    return std::nullopt;
}

QString mark_text(const std::optional<LinkCheckResult>& result) {
    if (!result) {
        return {};
    }
    return result->alive() ? QString::number(result->milliseconds) + u"毫秒"_s : u"失败"_s;
}

QIcon mark_icon(const std::optional<LinkCheckResult>& result) {
    QPixmap picture(menu_mark_size, menu_mark_size);
    picture.fill(Qt::transparent);
    if (const std::optional<QColor> colour = mark_colour(result)) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*colour);
        painter.drawEllipse(QRectF(0.5, 0.5, menu_mark_size - 1, menu_mark_size - 1));
    }
    return QIcon(picture);
}

bool auto_checks_on(const DataSnapshot& data) {
    return data.read_entry(selector_section(), auto_check_key()) != "0";
}

} // namespace

void MainWindow::set_up_ranked_menu() {
    ranked_button->setObjectName(u"组合打开菜单按钮"_s);
    ranked_button->setGeometry(ranked_button_place);
    ranked_button->setArrowType(Qt::DownArrow);
    ranked_button->setToolTip(u"按检测结果选择线路打开"_s);
    ranked_button->setPopupMode(QToolButton::InstantPopup);
    // The button is its arrow: the style's own small menu arrow beside it would be a second one.
    ranked_button->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    ranked_button->setFocusPolicy(Qt::StrongFocus);
    ranked_menu->setObjectName(u"线路菜单"_s);
    ranked_button->setMenu(ranked_menu);
    connect(ranked_menu, &QMenu::aboutToShow, this, &MainWindow::fill_ranked_menu);

    // One action serves the menu's first entry and the key anywhere in the window.
    next_link_action->setText(u"换一条线路"_s);
    next_link_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    next_link_action->setShortcutContext(Qt::WindowShortcut);
    addAction(next_link_action);
    connect(next_link_action, &QAction::triggered, this, &MainWindow::open_next_link);

    address_settle_timer->setSingleShot(true);
    address_settle_timer->setInterval(address_settle_ms);
    connect(address_settle_timer, &QTimer::timeout, this, &MainWindow::address_settled);
    connect(address_edit, &QPlainTextEdit::textChanged, address_settle_timer, qOverload<>(&QTimer::start));
    connect(auto_checks, &AutoChecks::resultsStored, this,
            [this] { show_site_results(DataSnapshot::load(services_.data)); });
}

Text MainWindow::site_of_results(const DataSnapshot& data) const {
    // Without any stored result nothing shows for any site: a long history is not walked then for its
    // newest record's site, as at every start of a program that never checked its links.
    const profile::Document& document = data.document();
    if (!document.section_offset(play_check_section()) && !document.section_offset(link_check_section())) {
        return {};
    }
    return address_host(check_target(pasted_address(), document));
}

std::vector<MainWindow::RankedLink> MainWindow::ranked_links(const DataSnapshot& data) const {
    const TextList names = data.list_section_keys(section_header(link_section()));
    const Text host = site_of_results(data);
    std::vector<std::optional<LinkCheckResult>> results = site_results(data.document(), names, host);
    std::vector<RankedLink> ranked;
    ranked.reserve(names.size());
    for (const std::size_t i : rank_results(results)) {
        ranked.push_back({names[i], std::move(results[i])});
    }
    return ranked;
}

void MainWindow::fill_ranked_menu() {
    ranked_menu->clear();
    ranked_menu->addAction(next_link_action);
    ranked_menu->addSeparator();
    const std::vector<RankedLink> ranked = ranked_links(DataSnapshot::load(services_.data));
    for (std::size_t i = 0; i < ranked.size() && i < ranked_menu_entries; ++i) {
        const RankedLink& link = ranked[i];
        QString name = to_qstring(link.name);
        name.replace(u'&', u"&&"_s);
        const Text status = check_status_text(link.result);
        // What follows the tab stands at the right, where a menu shows its keys.
        QAction* entry = ranked_menu->addAction(mark_icon(link.result),
                                                name + u'\t' + (status.empty() ? u"未检测"_s : to_qstring(status)));
        entry->setData(QByteArray::fromStdString(link.name));
        connect(entry, &QAction::triggered, this, [this, name = link.name] { open_with_ranked_link(name); });
    }
    if (ranked.size() > ranked_menu_entries) {
        ranked_menu->addAction(u"……另有 %1 条线路,见“默认链接设置”"_s.arg(ranked.size() - ranked_menu_entries))
            ->setEnabled(false);
    }
}

void MainWindow::open_with_ranked_link(const Text& name) {
    const DataSnapshot data = DataSnapshot::load(services_.data);
    fill_link_selector(data);
    restore_link_selection(data);
    show_link_in_selector(name);
    open_with_link(data, name);
}

void MainWindow::open_next_link() {
    const DataSnapshot data = DataSnapshot::load(services_.data);
    fill_link_selector(data);
    restore_link_selection(data);
    const std::vector<RankedLink> ranked = ranked_links(data);
    // Before any combine of this session, the link the selector shows counts as the one used last.
    const Text last = last_used_link_.empty() ? chosen_link_name() : last_used_link_;
    std::size_t next = 0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (profile::same_name(ranked[i].name, last)) {
            next = (i + 1) % ranked.size();
            break;
        }
    }
    const Text name = ranked.empty() ? Text() : ranked[next].name;
    show_link_in_selector(name);
    open_with_link(data, name);
}

void MainWindow::show_link_in_selector(const Text& name) {
    const int index = link_selector->findData(QByteArray::fromStdString(name), selector_name_role);
    if (index >= 0) {
        link_selector->setCurrentIndex(index);
    }
}

void MainWindow::show_site_results(const DataSnapshot& data) {
    const Text host = site_of_results(data);
    TextList names;
    names.reserve(static_cast<std::size_t>(link_selector->count()));
    for (int i = 0; i < link_selector->count(); ++i) {
        names.push_back(link_selector->itemData(i, selector_name_role).toByteArray().toStdString());
    }
    const std::vector<std::optional<LinkCheckResult>> results = site_results(data.document(), names, host);
    for (int i = 0; i < link_selector->count(); ++i) {
        const std::optional<LinkCheckResult>& result = results[static_cast<std::size_t>(i)];
        const std::optional<QColor> colour = mark_colour(result);
        link_selector->setItemData(i, colour ? QVariant(*colour) : QVariant(), MarkedItemDelegate::mark_colour_role);
        link_selector->setItemData(i, mark_text(result), MarkedItemDelegate::mark_text_role);
        link_selector->setItemData(i, result ? to_qstring(check_status_text(result)) : QVariant(), Qt::ToolTipRole);
    }
}

void MainWindow::address_settled() {
    const DataSnapshot data = DataSnapshot::load(services_.data);
    show_site_results(data);
    // Only a pasted address starts checks; the history's stands in for the marks alone.
    const Text target = address_in_pasted_text(pasted_address());
    if (!address_host(target).empty() && auto_checks_on(data)) {
        auto_checks->check_site(data, target);
    }
}

int MainWindow::auto_checks_pending() const {
    return auto_checks->running() + static_cast<int>(auto_checks->waiting());
}

} // namespace lorvane
