// Adding links: the quick acceptance and the rules in both orders, each box and answer, what reaches
// the file, the list and the main window's selector; failed writes; the add notice and its modality.

#include "data_dir.h"
#include "links_test_support.h"

#include "app/wiring.h"
#include "store/data_file.h"
#include "ui/kit/look.h"
#include "ui/main/main_window.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using lorvane::LinkManagerWindow;
using lorvane::MainWindow;
using lorvane::MessageBox;
using lorvane::test::address_box;
using lorvane::test::bytes;
using lorvane::test::control;
using lorvane::test::DataDir;
using lorvane::test::file_of;
using lorvane::test::link_selector;
using lorvane::test::ModalAnswerer;
using lorvane::test::name_box;
using lorvane::test::rows_of;
using lorvane::test::save_failed_box;
using lorvane::test::Windows;

namespace {

const QString link_header = u"[可选组合链接]"_s;
const QStringList first_link{u"解析一=http://jx.one/?url="_s};
// For the checks: a link, and one whose address lacks the beginning (stored by hand, or by "连续添加").
const QStringList two_links{u"解析一=http://jx.one/?url="_s, u"旧链接=jx.old"_s};
// A history title holding "电视剧" and an address, and the selector at its first item.
const QStringList other_sections{u"[历史记录]"_s,
                                 u"2020年6月17日9时5分3秒=某某电视剧 第1集|https://v.example/play/1.html"_s,
                                 u"[组合框配置]"_s, u"默认选中项=0"_s};

lorvane::Text file_with_links(const QStringList& links) {
    return file_of(QStringList{link_header} + links + other_sections);
}

// "name=address" lines as the list shows them: "number|name|address".
QStringList rows_for(const QStringList& links) {
    QStringList rows;
    for (int i = 0; i < links.size(); ++i) {
        const qsizetype equals = links[i].indexOf(u'=');
        rows << QString::number(i + 1) + u'|' + links[i].left(equals) + u'|' + links[i].mid(equals + 1);
    }
    return rows;
}

QStringList names_of(const QStringList& links) {
    QStringList names;
    for (const QString& link : links) {
        names << link.left(link.indexOf(u'='));
    }
    return names;
}

const QString name_empty = u"information: 显示名称不能为空! [信息：]"_s;
const QString address_empty = u"information: 链接地址不能为空! [信息：]"_s;
const QString bad_name = u"information: 显示名称不能以[开头,也不能包含=或换行! [信息：]"_s;
const QString bad_address = u"information: 链接地址不能包含换行! [信息：]"_s;
const QString name_exists = u"question: 显示名称已存在!是否替换链接内容? [信息：]"_s;
const QString no_scheme = u"information: 链接地址必须是以http://或https://开头的网址内容! [信息：]"_s;
const QString address_exists = u"question: 已存在相同链接地址,是否重复增加? [信息：]"_s;

// The answer given to the box expected.
constexpr int none = 0;
constexpr int ok = 1;
constexpr int cancel = 2;

} // namespace

class LinkAddingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void addLink_storesOnlyWhatTheChecksAccept_data();
    void addLink_storesOnlyWhatTheChecksAccept();
    void addLink_nameEqualWithoutRegardToCase_asksBeforeReplacing_data();
    void addLink_nameEqualWithoutRegardToCase_asksBeforeReplacing();
    void addLink_withoutFile_createsFileAndSection();
    void addLink_keepsSelectorAtStoredIndex();
    void addLink_readOnlyFile_reportsAndChangesNothing_data();
    void addLink_readOnlyFile_reportsAndChangesNothing();

    void addNotice_closesItselfAtFirstTick();
    void addNoticeInput_closesOnlyOnButtonOrEscape_data();
    void addNoticeInput_closesOnlyOnButtonOrEscape();
    void addNotice_blocksMainWindowButNotManager();
    void addButton_closesManagerOnceHandlerReturned_data();
    void addButton_closesManagerOnceHandlerReturned();
};

void LinkAddingTest::addLink_storesOnlyWhatTheChecksAccept_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("close_after"); // "添加" when true, "连续添加" when false
    QTest::addColumn<int>("answer");       // to the one box expected
    QTest::addColumn<QString>("box");      // empty: no box
    QTest::addColumn<QStringList>("links_after");

    const QStringList unchanged = two_links;
    const auto added = [](const QString& line) { return two_links + QStringList{line}; };
    const auto with_old_link = [](const QString& first) { return QStringList{first, u"旧链接=jx.old"_s}; };
    const QStringList replaced_by_two = with_old_link(u"解析一=https://jx.two/"_s);

    for (const bool close_after : {true, false}) {
        const char* order = close_after ? "添加" : "连续添加";
        const auto row = [order](const char* name) -> QTestData& { return QTest::addRow("%s: %s", order, name); };
        row("quick acceptance") << u"新链接"_s << u"https://jx.new/?u="_s << close_after << none << QString()
                                << added(u"新链接=https://jx.new/?u="_s);
        row("quick acceptance over http") << u"新链接"_s << u"http://jx.new/"_s << close_after << none << QString()
                                          << added(u"新链接=http://jx.new/"_s);
        row("(a) empty name") << QString() << u"https://jx.new/"_s << close_after << ok << name_empty << unchanged;
        row("(a) before (b)") << QString() << QString() << close_after << ok << name_empty << unchanged;
        row("(b) empty address") << u"新链接"_s << QString() << close_after << ok << address_empty << unchanged;
        row("(b) before the name check") << u"a=b"_s << QString() << close_after << ok << address_empty << unchanged;

        // Names the file cannot hold as keys.
        row("name with =") << u"a=b"_s << u"https://jx.new/"_s << close_after << ok << bad_name << unchanged;
        row("name beginning with [") << u"[新]"_s << u"https://jx.new/"_s << close_after << ok << bad_name << unchanged;
        row("name beginning with [ after blanks")
            << u"  [新"_s << u"https://jx.new/"_s << close_after << ok << bad_name << unchanged;
        // Blanks alone are no name: the box says so, not that the file cannot hold it.
        row("name of blanks") << u"   "_s << u"https://jx.new/"_s << close_after << ok << name_empty << unchanged;
        row("name of a tab") << u"\t"_s << QString() << close_after << ok << name_empty << unchanged;
        row("name with LF") << u"新\n链接"_s << u"https://jx.new/"_s << close_after << ok << bad_name << unchanged;
        row("name with CR") << u"新\r链接"_s << u"https://jx.new/"_s << close_after << ok << bad_name << unchanged;
        // "解析一=" occurs in the file: the name check comes before the question about it.
        row("name check before existing name")
            << u"解析一="_s << u"https://jx.new/"_s << close_after << ok << bad_name << unchanged;
        row("name check before address check")
            << u"a=b"_s << u"https://jx\n.new/"_s << close_after << ok << bad_name << unchanged;
        row("address with LF") << u"新链接"_s << u"https://jx.new/\n?u="_s << close_after << ok << bad_address
                               << unchanged;
        row("address with CR LF after an existing name")
            << u"解析一"_s << u"https://jx.two/\r\n"_s << close_after << ok << bad_address << unchanged;

        // (c): a stored link has the name.
        row("(c) existing name, OK replaces")
            << u"解析一"_s << u"https://jx.two/"_s << close_after << ok << name_exists << replaced_by_two;
        row("(c) existing name, Cancel") << u"解析一"_s << u"https://jx.two/"_s << close_after << cancel << name_exists
                                         << unchanged;
        row("(c) OK replaces without http") << u"解析一"_s << u"ftp://jx.two/"_s << close_after << ok << name_exists
                                            << with_old_link(u"解析一=ftp://jx.two/"_s);
        row("(c) before the address rules")
            << u"解析一"_s << u"jx.one"_s << close_after << ok << name_exists << with_old_link(u"解析一=jx.one"_s);
        // The same name by the file's rules: blanks at its ends do not count.
        row("(c) name with a trailing blank, Cancel")
            << u"解析一 "_s << u"https://jx.two/"_s << close_after << cancel << name_exists << unchanged;
        row("(c) name with a trailing blank, OK replaces")
            << u"解析一 "_s << u"https://jx.two/"_s << close_after << ok << name_exists << replaced_by_two;
        row("(c) the other stored link") << u"旧链接"_s << u"https://jx.two/"_s << close_after << cancel << name_exists << unchanged;
        // A name that stands in the file but is no stored link's name is new: no question.
        row("name inside a history title is new") << u"电视剧"_s << u"https://jx.new/"_s << close_after << none
                                                  << QString() << added(u"电视剧=https://jx.new/"_s);
        row("name inside an address is new") << u"jx"_s << u"https://jx.new/"_s << close_after << none << QString()
                                             << added(u"jx=https://jx.new/"_s);

        // New names with addresses that lack the beginning or occur in the file.
        row("new address without http") << u"新链接"_s << u"www.jx.new"_s << close_after << ok << no_scheme
                                        << unchanged;
        row("capital HTTP") << u"新链接"_s << u"HTTP://JX.NEW/"_s << close_after << ok << no_scheme << unchanged;
        row("http later in the address") << u"新链接"_s << u"see http://jx.new/"_s << close_after << ok << no_scheme
                                         << unchanged;
        row("existing address, OK adds") << u"新链接"_s << u"http://jx.one/?url="_s << close_after << ok
                                         << address_exists << added(u"新链接=http://jx.one/?url="_s);
        row("existing address, Cancel") << u"新链接"_s << u"http://jx.one/?url="_s << close_after << cancel
                                        << address_exists << unchanged;
        // Only a stored link's very address is a duplicate; a part of one, or of a history line, is new.
        row("existing address with a blank after it") << u"新链接"_s << u"http://jx.one/?url= "_s << close_after
                                                      << cancel << address_exists << unchanged;
        row("part of an existing address is new") << u"新链接"_s << u"http://jx.one/"_s << close_after << none
                                                  << QString() << added(u"新链接=http://jx.one/"_s);
        row("part of a history line is new") << u"新链接"_s << u"https://v.example/play/1"_s << close_after << none
                                             << QString() << added(u"新链接=https://v.example/play/1"_s);
        row("part of an address without http is refused")
            << u"新链接"_s << u"jx.ol"_s << close_after << ok << no_scheme << unchanged;
    }

    // The one input on which the two orders differ: an existing address without the beginning.
    QTest::newRow("添加: existing address without http is refused")
        << u"新链接"_s << u"jx.old"_s << true << ok << no_scheme << two_links;
    QTest::newRow("连续添加: existing address without http, OK adds")
        << u"新链接"_s << u"jx.old"_s << false << ok << address_exists << two_links + QStringList{u"新链接=jx.old"_s};
    QTest::newRow("连续添加: existing address without http, Cancel")
        << u"新链接"_s << u"jx.old"_s << false << cancel << address_exists << two_links;
}

void LinkAddingTest::addLink_storesOnlyWhatTheChecksAccept() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(bool, close_after);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(QStringList, links_after);

    DataDir dir;
    const lorvane::Text before = file_with_links(two_links);
    QVERIFY(dir.write_data_file(before));
    Windows windows(dir);
    LinkManagerWindow& manager = windows.manager;
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    name_box(manager).setText(name);
    address_box(manager).setText(address);
    QCOMPARE(name_box(manager).text(), name); // the edit box keeps line breaks set from code
    manager.list_model().set_ticked(0, true);

    MessageBox::Recorder recorder;
    if (answer != none) {
        MessageBox::setNextAnswer(answer == ok ? MessageBox::Ok : MessageBox::Cancel);
    }
    ModalAnswerer answerer;
    manager.add_link(close_after);

    QCOMPARE(lorvane::test::logged_boxes(recorder), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(answerer.shown_boxes(), 0);
    const bool stored = links_after != two_links;
    QCOMPARE(bytes(dir.read_data_file()), bytes(stored ? file_with_links(links_after) : before));
    QCOMPARE(answerer.closed_notices(), stored ? 1 : 0);
    QCOMPARE(rows_of(manager.list_model()), rows_for(links_after));
    // A refill starts unticked; a rejection leaves the list alone.
    QCOMPARE(manager.list_model().is_ticked(0), !stored);
    QCOMPARE(lorvane::test::items_of(link_selector(windows.main)), names_of(links_after));
    QCOMPARE(link_selector(windows.main).currentIndex(), 0);
    if (stored) {
        QCOMPARE(lorvane::test::texts_of(manager.listed_names()), names_of(links_after));
    }
    // The edit boxes are never cleared; "添加" closes the manager once the handler has returned.
    QCOMPARE(name_box(manager).text(), name);
    QCOMPARE(address_box(manager).text(), address);
    QVERIFY(manager.isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(manager.isVisible(), !(stored && close_after));
}

void LinkAddingTest::addLink_nameEqualWithoutRegardToCase_asksBeforeReplacing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("links_after");

    const QStringList stored{u"VIP线路=https://vip.one/?u="_s, u"备用=https://b.one/?u="_s};
    for (const QString& name : {u"vip线路"_s, u"VIP线路"_s, u" Vip线路\t"_s}) {
        QTest::addRow("%s, Cancel keeps the stored link", qPrintable(name)) << name << cancel << stored;
        QTest::addRow("%s, OK replaces it", qPrintable(name))
            << name << ok << QStringList{u"VIP线路=https://vip.two/"_s, u"备用=https://b.one/?u="_s};
    }
}

// "vip线路" is the stored "VIP线路" to the file: storing it would replace that link, so the user is
// asked, for both buttons, before anything is lost.
void LinkAddingTest::addLink_nameEqualWithoutRegardToCase_asksBeforeReplacing() {
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QStringList, links_after);

    for (const bool close_after : {true, false}) {
        DataDir dir;
        const lorvane::Text before = file_with_links({u"VIP线路=https://vip.one/?u="_s, u"备用=https://b.one/?u="_s});
        QVERIFY(dir.write_data_file(before));
        Windows windows(dir);
        LinkManagerWindow& manager = windows.manager;
        name_box(manager).setText(name);
        address_box(manager).setText(u"https://vip.two/"_s);
        MessageBox::Recorder recorder;
        MessageBox::setNextAnswer(answer == ok ? MessageBox::Ok : MessageBox::Cancel);
        ModalAnswerer answerer;
        manager.add_link(close_after);

        QCOMPARE(lorvane::test::logged_boxes(recorder), QStringList{name_exists});
        const bool replaced = answer == ok;
        QCOMPARE(bytes(dir.read_data_file()), bytes(replaced ? file_with_links(links_after) : before));
        QCOMPARE(rows_of(manager.list_model()), rows_for(links_after));
    }
}

void LinkAddingTest::addLink_withoutFile_createsFileAndSection() {
    DataDir dir;
    Windows windows(dir);
    QCOMPARE(windows.manager.list_model().row_count(), 0);
    name_box(windows.manager).setText(u"第一个"_s);
    address_box(windows.manager).setText(u"https://jx.first/?url="_s);
    MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.add_link(false);

    QCOMPARE(lorvane::test::logged_boxes(recorder), QStringList());
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of({link_header, u"第一个=https://jx.first/?url="_s})));
    QCOMPARE(rows_of(windows.manager.list_model()), QStringList{u"1|第一个|https://jx.first/?url="_s});
    QCOMPARE(lorvane::test::items_of(link_selector(windows.main)), QStringList{u"第一个"_s});
    QCOMPARE(link_selector(windows.main).currentIndex(), 0);
    QCOMPARE(answerer.closed_notices(), 1);
}

// The selector shows the new list at the stored index, which names another link once one is added
// before it would have been reached: the index is remembered, not the name.
void LinkAddingTest::addLink_keepsSelectorAtStoredIndex() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(
        {link_header, u"甲=http://a.example/"_s, u"乙=http://b.example/"_s, u"[组合框配置]"_s, u"默认选中项=2"_s})));
    Windows windows(dir);
    QComboBox& selector = link_selector(windows.main);
    QCOMPARE(selector.currentIndex(), 1); // 2 is clamped to the last of two
    name_box(windows.manager).setText(u"丙"_s);
    address_box(windows.manager).setText(u"http://c.example/"_s);
    ModalAnswerer answerer;
    windows.manager.add_link(false);

    QCOMPARE(lorvane::test::items_of(selector), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
    QCOMPARE(selector.currentIndex(), 2);
    QCOMPARE(selector.currentText(), u"丙"_s);
    QCOMPARE(bytes(dir.data().read_entry(lorvane::selector_section(), lorvane::selector_key())), QByteArray("2"));
}

void LinkAddingTest::addLink_readOnlyFile_reportsAndChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("close_after");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("添加, quick acceptance")
        << u"新链接"_s << u"https://jx.new/"_s << true << QStringList{save_failed_box};
    QTest::newRow("连续添加, quick acceptance")
        << u"新链接"_s << u"https://jx.new/"_s << false << QStringList{save_failed_box};
    QTest::newRow("添加, replacing after OK")
        << u"解析一"_s << u"https://jx.two/"_s << true << QStringList{name_exists, save_failed_box};
}

void LinkAddingTest::addLink_readOnlyFile_reportsAndChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(bool, close_after);
    QFETCH(QStringList, boxes);

    DataDir dir;
    const lorvane::Text before = file_with_links(first_link);
    QVERIFY(dir.write_data_file(before));
    QVERIFY(lorvane::test::make_read_only(dir));
    Windows windows(dir);
    windows.manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.manager));
    windows.manager.list_model().set_ticked(0, true);
    // Changed behind the selector's back: a refill would show it.
    link_selector(windows.main).addItem(u"stale"_s);
    name_box(windows.manager).setText(name);
    address_box(windows.manager).setText(address);

    // The first box answered by setNextAnswer, the failure box as the user would, on the screen.
    MessageBox::Recorder recorder;
    MessageBox::setNextAnswer(MessageBox::Ok);
    ModalAnswerer answerer;
    windows.manager.add_link(close_after);

    QCOMPARE(lorvane::test::logged_boxes(recorder), boxes);
    QCOMPARE(answerer.shown_boxes(), boxes.size() - 1);
    QCOMPARE(answerer.closed_notices(), 0);
    QCOMPARE(bytes(dir.read_data_file()), bytes(before));
    QCOMPARE(rows_of(windows.manager.list_model()), rows_for(first_link));
    QVERIFY(windows.manager.list_model().is_ticked(0));
    QCOMPARE(lorvane::test::items_of(link_selector(windows.main)), (QStringList{u"解析一"_s, u"stale"_s}));
    QCoreApplication::processEvents();
    QVERIFY(windows.manager.isVisible());
}

void LinkAddingTest::addNotice_closesItselfAtFirstTick() {
    DataDir dir;
    Windows windows(dir);
    windows.manager.show();
    name_box(windows.manager).setText(u"新链接"_s);
    address_box(windows.manager).setText(u"https://jx.new/"_s);

    struct Seen {
        QString title, label, button;
        QRect label_place, button_place;
        QSize size;
        Qt::WindowFlags flags;
        bool timer_running = false;
        int period = 0;
        QWidget* owner = nullptr;
    };
    std::optional<Seen> seen;
    int ticks = 0;
    QTimer::singleShot(0, [&] {
        if (lorvane::AddNoticeWindow* notice = lorvane::test::visible_notice()) {
            const auto* label = control<QLabel>(*notice, u"标签1"_s);
            const auto* button = control<QPushButton>(*notice, u"按钮1"_s);
            auto* timer = control<QTimer>(*notice, u"时钟1"_s);
            seen = Seen{notice->windowTitle(), label->text(),         button->text(),        label->geometry(),
                        button->geometry(),    notice->size(),        notice->windowFlags(), timer->isActive(),
                        timer->interval(),     notice->parentWidget()};
            QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
        }
    });
    // Should the notice stay, the guard closes it, so that the test fails instead of hanging.
    bool closed_by_guard = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&closed_by_guard] {
        if (lorvane::AddNoticeWindow* notice = lorvane::test::visible_notice()) {
            closed_by_guard = true;
            notice->close();
        }
    });
    constexpr int guard_ms = 10000;
    guard.start(guard_ms);
    QElapsedTimer elapsed;
    elapsed.start();
    windows.manager.add_link(false);
    const qint64 waited = elapsed.elapsed();

    QVERIFY(seen.has_value());
    QCOMPARE(seen->title, u"添加信息:"_s);
    QCOMPARE(seen->label, u"添加成功!"_s);
    QCOMPARE(seen->button, u"确定"_s);
    QCOMPARE(seen->label_place, QRect(48, 8, 80, 24));
    QCOMPARE(seen->button_place, QRect(48, 40, 64, 24));
    QCOMPARE(seen->size, QSize(148, 71));
    QVERIFY(seen->timer_running);
    QCOMPARE(seen->period, 500);
    QCOMPARE(seen->owner, &windows.manager);
    // A title bar, but no system menu and so no close box, and no minimise box either.
    QCOMPARE(seen->flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(seen->flags & Qt::WindowTitleHint);
    QVERIFY(!(seen->flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)));
    // Its own timer closed it, at the first tick: not the guard, and not before the period was up
    // (coarse timers may fire up to 5 % early).
    QVERIFY(!closed_by_guard);
    QCOMPARE(ticks, 1);
    QVERIFY2(waited >= 475, qPrintable(QString::number(waited)));
    QVERIFY(lorvane::test::visible_notice() == nullptr);
}

void LinkAddingTest::addNoticeInput_closesOnlyOnButtonOrEscape_data() {
    QTest::addColumn<int>("key"); // 0: a click on 确定
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");

    QTest::newRow("确定") << 0 << Qt::KeyboardModifiers() << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    // Enter on the focused 确定 presses it, as Space does.
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
}

void LinkAddingTest::addNoticeInput_closesOnlyOnButtonOrEscape() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);

    DataDir dir;
    Windows windows(dir);
    windows.manager.show();
    name_box(windows.manager).setText(u"新链接"_s);
    address_box(windows.manager).setText(u"https://jx.new/"_s);

    std::optional<bool> visible_after;
    QTimer::singleShot(0, [&] {
        lorvane::AddNoticeWindow* notice = lorvane::test::visible_notice();
        if (notice == nullptr) {
            return;
        }
        if (!QTest::qWaitForWindowActive(notice)) {
            return;
        }
        auto* button = control<QPushButton>(*notice, u"按钮1"_s);
        if (key == 0) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::keyClick(button, Qt::Key(key), modifiers);
        }
        // Asked at once, before the timer could have ticked.
        visible_after = notice->isVisible() && control<QTimer>(*notice, u"时钟1"_s)->isActive();
    });
    windows.manager.add_link(false);

    QVERIFY(visible_after.has_value());
    QCOMPARE(*visible_after, !closes);
}

// While the notice is open the main window takes no clicks, the manager does, and the notice is
// the manager's own window, not a modal one of its own.
void LinkAddingTest::addNotice_blocksMainWindowButNotManager() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_with_links(first_link)));
    const lorvane::Services services = dir.services();
    // Not wired to the app: a click on its button only asks for the manager, and the spy counts it.
    MainWindow main(services);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QSignalSpy requests(&main, &MainWindow::linkManagerRequested);

    struct Seen {
        bool manager_active_modal = false;
        Qt::WindowModality notice_modality = Qt::ApplicationModal;
        bool notice_with_manager = false;
        qsizetype main_clicks = -1;
        QString name_after_list_click;
        bool closed_by_window_click = false;
    };
    std::optional<Seen> seen;
    LinkManagerWindow* manager = nullptr;

    QTimer::singleShot(0, [&] {
        manager = qobject_cast<LinkManagerWindow*>(QApplication::activeModalWidget());
        if (manager == nullptr) {
            return;
        }
        name_box(*manager).setText(u"新链接"_s);
        address_box(*manager).setText(u"https://jx.new/"_s);
        QTimer::singleShot(0, [&] {
            lorvane::AddNoticeWindow* notice = lorvane::test::visible_notice();
            if (notice == nullptr || !QTest::qWaitForWindowExposed(notice)) {
                return;
            }
            Seen now;
            now.manager_active_modal = QApplication::activeModalWidget() == manager;
            now.notice_modality = notice->windowModality();
            now.notice_with_manager = notice->windowHandle()->transientParent() == manager->windowHandle();
            // Clicks as the window system delivers them: the blocked main window never gets its own.
            lorvane::test::click_through_window(lorvane::test::link_manager_button(main));
            now.main_clicks = requests.count();
            QTableView& list = lorvane::test::link_list(*manager);
            const QPoint on_second_row = list.visualRect(list.model()->index(1, 1)).center();
            QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, {},
                              list.viewport()->mapTo(manager, on_second_row));
            now.name_after_list_click = name_box(*manager).text();
            lorvane::test::click_through_window(*control<QPushButton>(*notice, u"按钮1"_s));
            now.closed_by_window_click = !notice->isVisible();
            seen = now;
        });
        lorvane::test::button(*manager, u"连续添加按钮"_s).click();
        manager->close();
    });
    ModalAnswerer guard(ModalAnswerer::Notices::leave);
    lorvane::open_link_manager(main, services);

    QVERIFY(seen.has_value());
    // The manager is gone by now: only what was seen while it lived is compared.
    QVERIFY(seen->manager_active_modal);
    QCOMPARE(seen->notice_modality, Qt::NonModal);
    QVERIFY(seen->notice_with_manager);
    QCOMPARE(seen->main_clicks, 0);
    // The list was refilled with the new link before the notice opened; the click reached it.
    QCOMPARE(seen->name_after_list_click, u"新链接"_s);
    QVERIFY(seen->closed_by_window_click);
    QCOMPARE(guard.shown_boxes(), 0);
}

void LinkAddingTest::addButton_closesManagerOnceHandlerReturned_data() {
    QTest::addColumn<bool>("close_after");
    QTest::newRow("添加 closes") << true;
    QTest::newRow("连续添加 keeps it open") << false;
}

void LinkAddingTest::addButton_closesManagerOnceHandlerReturned() {
    QFETCH(bool, close_after);

    DataDir dir;
    const lorvane::Services services = dir.services();
    MainWindow main(services);
    std::optional<bool> visible_after_click;
    std::optional<bool> visible_after_events;
    QTimer::singleShot(0, [&] {
        auto* manager = qobject_cast<LinkManagerWindow*>(QApplication::activeModalWidget());
        if (manager == nullptr) {
            return;
        }
        name_box(*manager).setText(u"新链接"_s);
        address_box(*manager).setText(u"https://jx.new/"_s);
        lorvane::test::button(*manager, close_after ? u"添加按钮"_s : u"连续添加按钮"_s).click();
        visible_after_click = manager->isVisible();
        QCoreApplication::processEvents();
        visible_after_events = manager->isVisible();
        manager->close();
    });
    ModalAnswerer answerer;
    lorvane::open_link_manager(main, services);

    QCOMPARE(answerer.closed_notices(), 1);
    QCOMPARE(visible_after_click, std::optional<bool>(true));
    QCOMPARE(visible_after_events, std::optional<bool>(!close_after));
    // The app's wiring carried the manager's change to the selector.
    QCOMPARE(lorvane::test::items_of(link_selector(main)), QStringList{u"新链接"_s});
}

QTEST_MAIN(LinkAddingTest)
#include "link_adding_test.moc"
