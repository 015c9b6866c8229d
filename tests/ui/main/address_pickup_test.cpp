// 编辑框1 without the keyboard: the clipboard's address taken when the main window becomes active, the
// background menu's option that turns it off (remembered in "组合框配置"), links and text dropped on the
// window or on "组合全屏打开", and the grey hint of the empty box.

#include "data_dir.h"
#include "main_test_support.h"
#include "window_driving.h"

#include "store/data_file.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/main/address_pickup.h"
#include "ui/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::Text;
using lorvane::test::address_edit;
using lorvane::test::bytes;
using lorvane::test::combine_button;
using lorvane::test::control;
using lorvane::test::link_selector;
using lorvane::test::show_and_activate;

namespace {

// The only link, 甲, has `prefix` as its address, so each combine in these tests opens `prefix`
// followed by the address in the box, and the drop test expects the selector to stay on 甲.
const Text links = gbk("[可选组合链接]\r\n甲=https://jx.example/?url=\r\n");
const QByteArray prefix = "https://jx.example/?url=";
// option_in finds the menu entry by this exact text, so if the menu's caption changes, option_in
// returns nullptr and the menu tests fail.
const QString option_caption = u"自动读取剪贴板中的网址"_s;

// The main window over a data file, its browser recorded, and a second window to take the activation
// away from it, so that it can become active again.
class Desk {
public:
    // Without an argument the data file holds only `links`;
    // backgroundMenu_optionStoredOff_startsUnchecked passes `links` plus a 组合框配置 section that
    // turns the option off.
    explicit Desk(const Text& file = links) : recorded_(file) {}

    MainWindow& window() { return recorded_.window(); }
    QPlainTextEdit& edit() { return address_edit(recorded_.window()); }
    const QByteArrayList& opened() const { return recorded_.opened(); }
    const lorvane::test::DataDir& dir() const { return recorded_.dir(); }

    // The main window becomes active (again), with `clipboard` on the clipboard by then.
    bool activate_with(const QString& clipboard) {
        // When the main window is already active, `other_` takes the activation first, so that the
        // show_and_activate below is a fresh activation; false if `other_` could not be activated.
        if (window().isActiveWindow() && !show_and_activate(other_)) {
            return false;
        }
        // The clipboard is set before the window is activated again, so that the activation finds
        // this text; set afterwards, the window would see the previous clipboard.
        QGuiApplication::clipboard()->setText(clipboard);
        return show_and_activate(window());
    }

    QByteArray stored_option() const {
        // Empty bytes while no entry exists: the tests expect "" before the option is touched, "0"
        // after turning it off and "1" after turning it on again.
        return bytes(dir().data().read_entry(lorvane::selector_section(), lorvane::clipboard_option_key()));
    }

private:
    lorvane::test::RecordedWindow recorded_;
    // A parentless widget that is its own top-level window; its only use is to take the activation
    // away from the main window.
    QWidget other_;
};

// Right-clicks the window at `place` (in its coordinates), as the window system delivers it; the menu
// that pops up, if any.
QMenu* right_click(MainWindow& window, QPoint place) {
    // Sent to the QWindow, so it passes through Qt's window-level delivery rather than straight to
    // a widget; the menu is read from the active popup right after the click returns.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, place);
    // nullptr when no popup is open, or when the popup is not a QMenu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* option_in(const QMenu& menu) {
    // A linear search that returns the first action whose text matches, or nullptr when the menu
    // has no such action.
    for (QAction* action : menu.actions()) {
        if (action->text() == option_caption) {
            return action;
        }
    }
    return nullptr;
}

// Drags `mime` over `window` to `place` and drops it there, as the window system does: to the widget
// under that point that accepts drops, or its nearest parent that does. True when the drop was taken.
bool drop_at(QWidget& window, QPoint place, const QMimeData& mime, Qt::DropActions actions = Qt::CopyAction) {
    // childAt gives the deepest visible child under the point; over the window's own area it
    // returns nullptr, and the window itself becomes the candidate.
    QWidget* target = window.childAt(place);
    if (target == nullptr) {
        target = &window;
    }
    // Climbs to the nearest ancestor that accepts drops, but stops at the window, so the loop
    // never leaves it.
    while (!target->isWindow() && !target->acceptDrops()) {
        target = target->parentWidget();
    }
    // When not even the window accepts drops, no event is sent at all.
    if (!target->acceptDrops()) {
        return false;
    }
    // Each drag event carries the point in the target's own coordinates, not the window's.
    const QPoint at = target->mapFrom(&window, place);
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that ignores the enter event gets no move and no drop, as in a real drag.
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The drop counts as taken only if the target accepted the drop event itself.
    return drop.isAccepted();
}

// right_click and drop_at both take window coordinates, so a control's centre is mapped into the
// window's frame.
QPoint centre_of(const QWidget& window, const QWidget& control) {
    return control.mapTo(&window, control.rect().center());
}

} // namespace

class AddressPickupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }
    // Each test gets a fresh watch; cleanup then fails the test if the watch collected any text,
    // and discards the watch before the next test.
    void init() { boxes_.emplace(); }
    void cleanup() {
        QCOMPARE(boxes_->texts(), QStringList());
        boxes_.reset();
    }

    void clipboardAddressToTake_clipboardBoxAndHistory_decideWhatIsTaken_data();
    void clipboardAddressToTake_clipboardBoxAndHistory_decideWhatIsTaken();
    void activation_newAddressOnClipboard_fillsEmptyBoxSelectedSoTypingReplacesIt();
    void activation_sameAddressAgain_isTakenOnce();
    void activation_typedText_isKept();
    void activation_afterACombine_replacesTheCombinedAddressButNotAnEditedOne();
    void activation_shareText_fillsTheBoxWithTheTextAndOpensNothing();
    void backgroundMenu_optionOff_stopsTheClipboardAndIsRemembered();
    void backgroundMenu_optionStoredOff_startsUnchecked();
    void backgroundMenu_rightClickOnAControl_showsNoMenu();
    void drop_linkOrText_fillsTheBoxAndOnTheButtonCombines_data();
    void drop_linkOrText_fillsTheBoxAndOnTheButtonCombines();
    void drop_nothingToTakeOrMoveOnly_isRefused();
    void editBox_empty_showsTheGreyHint();

private:
    // Optional so that init and cleanup can create and destroy the watch around every test.
    std::optional<lorvane::test::BoxWatch> boxes_;
};

void AddressPickupTest::clipboardAddressToTake_clipboardBoxAndHistory_decideWhatIsTaken_data() {
    QTest::addColumn<QByteArray>("clipboard");
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QByteArray>("last_taken");
    QTest::addColumn<QByteArray>("last_combined");
    QTest::addColumn<QByteArray>("taken");

    const QByteArray one = "https://v.test/1";
    const QByteArray two = "https://v.test/2";
    const auto row = [](const char* name, const Text& clipboard, const Text& box, const Text& last_taken,
                        const Text& last_combined, const Text& taken) {
        QTest::newRow(name) << bytes(clipboard) << bytes(box) << bytes(last_taken) << bytes(last_combined)
                            << bytes(taken);
    };
    row("new address, empty box", "https://v.test/1", "", "", "", "https://v.test/1");
    // The trailing newline is trimmed from the clipboard, and a box of only blanks counts as
    // empty, so the address is taken.
    row("new address, box of blanks", "https://v.test/1\n", " \r\n", "", "", "https://v.test/1");
    // Equal to the last address taken, so nothing is taken again, even though the box is empty.
    row("the address taken last time", "https://v.test/1", "", "https://v.test/1", "", "");
    // The box already holds this text, with the address inside it, so taking it would change
    // nothing.
    row("the address the box holds", "https://v.test/1", gbk("看 https://v.test/1"), "", gbk("看 https://v.test/1"),
        "");
    // The box differs from the last combined address, so it counts as typed text and is kept.
    row("typed text is kept", "https://v.test/2", gbk("我在打字"), "https://v.test/1", "https://v.test/1", "");
    // The box still equals the last combined address, so the new clipboard address replaces it.
    row("the combined address is replaced", "https://v.test/2", "https://v.test/1", "https://v.test/1",
        "https://v.test/1", "https://v.test/2");
    // One character appended to the combined address makes the box differ from it, so the edit is
    // kept.
    row("an edited combined address is kept", "https://v.test/2", "https://v.test/1x", "", "https://v.test/1", "");
    // From share text, the address found inside it is what clipboard_address_to_take returns.
    row("share text: its address", gbk("【腾讯视频】 https://v.qq.com/x/a.html 复制打开"), "", "", "",
        "https://v.qq.com/x/a.html");
    row("words", gbk("一段文字"), "", "", "", "");
    // Only a web address is taken: a file address, words, text that merely starts with an address,
    // or one carrying a control character all give nothing.
    row("file address", "file:///etc/passwd", "", "", "", "");
    row("text that begins with an address", "https://v.test/1 is good", "", "", "", "");
    row("control character", "https://v.test/1\x1b[0m", "", "", "", "");
    // The prefix plus 4096 'x' bytes passes 4 KiB, so even a valid address inside the text is
    // refused.
    row("share text over 4 KiB", gbk("看 https://v.test/1 ") + Text(4096, 'x'), "", "", "", "");
}

void AddressPickupTest::clipboardAddressToTake_clipboardBoxAndHistory_decideWhatIsTaken() {
    QFETCH(QByteArray, clipboard);
    QFETCH(QByteArray, box);
    QFETCH(QByteArray, last_taken);
    QFETCH(QByteArray, last_combined);
    QFETCH(QByteArray, taken);
    // An empty expected `taken` means the function returns an empty result: nothing is taken.
    QCOMPARE(bytes(lorvane::clipboard_address_to_take(clipboard.toStdString(), box.toStdString(),
                                                      last_taken.toStdString(), last_combined.toStdString())),
             taken);
}

void AddressPickupTest::activation_newAddressOnClipboard_fillsEmptyBoxSelectedSoTypingReplacesIt() {
    Desk desk;
    // The leading spaces and the trailing newline are trimmed before the address fills the box.
    QVERIFY(desk.activate_with(u"  https://v.test/1\n"_s));
    QCOMPARE(desk.edit().toPlainText(), u"https://v.test/1"_s);
    QCOMPARE(desk.edit().textCursor().selectedText(), u"https://v.test/1"_s);
    QCOMPARE(QApplication::focusWidget(), &desk.edit());
    // The whole text is selected, so typing "abc" replaces it instead of appending to it.
    QTest::keyClicks(&desk.edit(), u"abc"_s);
    QCOMPARE(desk.edit().toPlainText(), u"abc"_s);
    // Nothing is opened until the button is pressed.
    QCOMPARE(desk.opened(), QByteArrayList());
}

void AddressPickupTest::activation_sameAddressAgain_isTakenOnce() {
    Desk desk;
    QVERIFY(desk.activate_with(u"https://v.test/1"_s));
    QCOMPARE(desk.edit().toPlainText(), u"https://v.test/1"_s);
    desk.edit().clear();
    // The box was emptied, but the clipboard still equals the last address taken, so the box stays
    // empty.
    QVERIFY(desk.activate_with(u"https://v.test/1"_s));
    QCOMPARE(desk.edit().toPlainText(), QString());
    // A new one is taken again.
    QVERIFY(desk.activate_with(u"https://v.test/2"_s));
    QCOMPARE(desk.edit().toPlainText(), u"https://v.test/2"_s);
}

void AddressPickupTest::activation_typedText_isKept() {
    Desk desk;
    QVERIFY(show_and_activate(desk.window()));
    desk.edit().setFocus();
    // Text typed by hand, which differs from any address taken or combined, is not overwritten on
    // activation.
    QTest::keyClicks(&desk.edit(), u"https://my.own/typing"_s);
    QVERIFY(desk.activate_with(u"https://v.test/1"_s));
    QCOMPARE(desk.edit().toPlainText(), u"https://my.own/typing"_s);
}

void AddressPickupTest::activation_afterACombine_replacesTheCombinedAddressButNotAnEditedOne() {
    Desk desk;
    QVERIFY(desk.activate_with(u"https://v.test/1"_s));
    // The combine opens `prefix` plus the box's address and makes that the last combined address.
    QTest::mouseClick(&combine_button(desk.window()), Qt::LeftButton);
    QCOMPARE(desk.opened(), QByteArrayList{prefix + "https://v.test/1"});

    // The box still equals the combined address, so the new clipboard address replaces it.
    QVERIFY(desk.activate_with(u"https://v.test/2"_s));
    QCOMPARE(desk.edit().toPlainText(), u"https://v.test/2"_s);

    QTest::mouseClick(&combine_button(desk.window()), Qt::LeftButton);
    desk.edit().setFocus();
    // The cursor is moved to the end so that "?p=2" is appended; the box then differs from the
    // combined address and survives the next activation.
    QTest::keyClick(&desk.edit(), Qt::Key_End);
    QTest::keyClicks(&desk.edit(), u"?p=2"_s);
    QVERIFY(desk.activate_with(u"https://v.test/3"_s));
    QCOMPARE(desk.edit().toPlainText(), u"https://v.test/2?p=2"_s);
}

void AddressPickupTest::activation_shareText_fillsTheBoxWithTheTextAndOpensNothing() {
    Desk desk;
    const QString share = u"【腾讯视频】《山海情》第1集 https://v.qq.com/x/cover/abc.html 复制这段话打开"_s;
    QVERIFY(desk.activate_with(share + u"\r\n"_s));
    // The whole share text fills the box, not only its address, and nothing is opened.
    QCOMPARE(desk.edit().toPlainText(), share);
    QCOMPARE(desk.opened(), QByteArrayList());
    // Words without an address are left on the clipboard.
    desk.edit().clear();
    QVERIFY(desk.activate_with(u"只是一段文字"_s));
    QCOMPARE(desk.edit().toPlainText(), QString());
}

void AddressPickupTest::backgroundMenu_optionOff_stopsTheClipboardAndIsRemembered() {
    Desk desk;
    QVERIFY(show_and_activate(desk.window()));
    // The empty strip between the edit box and the shortcut labels.
    QMenu* menu = right_click(desk.window(), QPoint(200, 116));
    QVERIFY(menu != nullptr);
    QAction* option = option_in(*menu);
    QVERIFY(option != nullptr);
    QVERIFY(option->isCheckable());
    QVERIFY(option->isChecked());
    // No entry is stored while the option keeps its default, which starts checked.
    QCOMPARE(desk.stored_option(), QByteArray());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(option).center());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(!option->isChecked());
    QCOMPARE(desk.stored_option(), QByteArray("0"));

    QVERIFY(desk.activate_with(u"https://v.test/1"_s));
    QCOMPARE(desk.edit().toPlainText(), QString());

    // On again, over a caption: the next activation takes the address.
    const auto& label = *control<QLabel>(desk.window(), u"标签2"_s);
    menu = right_click(desk.window(), centre_of(desk.window(), label));
    QVERIFY(menu != nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(option_in(*menu)).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(desk.stored_option(), QByteArray("1"));
    QVERIFY(desk.activate_with(u"https://v.test/1"_s));
    QCOMPARE(desk.edit().toPlainText(), u"https://v.test/1"_s);
}

void AddressPickupTest::backgroundMenu_optionStoredOff_startsUnchecked() {
    // The stored "0" under 组合框配置 makes the clipboard read nothing from the first activation on.
    Desk desk(links + gbk("[组合框配置]\r\n默认选中项=0\r\n读取剪贴板=0\r\n"));
    QVERIFY(desk.activate_with(u"https://v.test/1"_s));
    QCOMPARE(desk.edit().toPlainText(), QString());
    QMenu* menu = right_click(desk.window(), QPoint(200, 116));
    QVERIFY(menu != nullptr);
    QVERIFY(!option_in(*menu)->isChecked());
    menu->close();
    // Reading the option wrote nothing.
    QCOMPARE(bytes(desk.dir().read_data_file()),
             bytes(links + gbk("[组合框配置]\r\n默认选中项=0\r\n读取剪贴板=0\r\n")));
}

void AddressPickupTest::backgroundMenu_rightClickOnAControl_showsNoMenu() {
    Desk desk;
    QVERIFY(show_and_activate(desk.window()));
    for (const QString& name : {u"组合打开按钮"_s, u"组合打开按钮1"_s, u"奇艺按钮1"_s}) {
        const auto& button = *control<QPushButton>(desk.window(), name);
        QMenu* menu = right_click(desk.window(), centre_of(desk.window(), button));
        // A button may show no menu or a menu of its own; either way the clipboard option must not
        // be in it.
        QVERIFY2(menu == nullptr || option_in(*menu) == nullptr, qPrintable(name));
        if (menu != nullptr) {
            menu->close();
        }
    }
}

void AddressPickupTest::drop_linkOrText_fillsTheBoxAndOnTheButtonCombines_data() {
    // Rows name the control to drop on, whether the drop carries a link, the dropped string, the
    // box text expected afterwards and the one address expected to open, or empty for none.
    QTest::addColumn<QString>("place"); // the object name of the control dropped on; empty: the background
    QTest::addColumn<bool>("as_link");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("opened");

    const QString link = u"https://v.test/a?b=1"_s;
    const QString share = u"【腾讯视频】 https://v.qq.com/x/a.html 复制打开"_s;
    QTest::newRow("link on the background") << QString() << true << link << link << QByteArray();
    QTest::newRow("text on a caption") << u"标签2"_s << false << share << share << QByteArray();
    QTest::newRow("link on a shortcut button") << u"奇艺按钮1"_s << true << link << link << QByteArray();
    // Dropping on the edit box replaces "old text" instead of inserting at the drop point.
    QTest::newRow("link on the edit box replaces its text") << u"编辑框1"_s << true << link << link << QByteArray();
    QTest::newRow("link on the selector's field") << u"组合框1"_s << true << link << link << QByteArray();
    QTest::newRow("link on the button combines")
        << u"组合打开按钮"_s << true << link << link << prefix + link.toLatin1();
    // On the combine button the box gets the whole share text, but only its address follows
    // `prefix` in what is opened.
    QTest::newRow("share text on the button combines its address")
        << u"组合打开按钮"_s << false << share << share << prefix + "https://v.qq.com/x/a.html";
    // A link goes in encoded, so that GBK loses none of its characters.
    QTest::newRow("link with Chinese, encoded")
        << QString() << true << u"https://v.test/搜索"_s << u"https://v.test/%E6%90%9C%E7%B4%A2"_s << QByteArray();
}

void AddressPickupTest::drop_linkOrText_fillsTheBoxAndOnTheButtonCombines() {
    QFETCH(QString, place);
    QFETCH(bool, as_link);
    QFETCH(QString, dropped);
    QFETCH(QString, box);
    QFETCH(QByteArray, opened);

    Desk desk;
    QVERIFY(show_and_activate(desk.window()));
    // The box starts with text, so each row shows that the drop replaced it.
    desk.edit().setPlainText(u"old text"_s);
    QMimeData mime;
    if (as_link) {
        // A link drop carries both the URL and the same text, as browsers offer them.
        mime.setUrls({QUrl(dropped)});
        mime.setText(dropped);
    } else {
        mime.setText(dropped);
    }
    const QPoint at =
        place.isEmpty() ? QPoint(200, 116) : centre_of(desk.window(), *control<QWidget>(desk.window(), place));
    // Copy is among the offered actions, so the drop can be taken.
    QVERIFY(drop_at(desk.window(), at, mime, Qt::CopyAction | Qt::MoveAction));
    QCOMPARE(desk.edit().toPlainText(), box);
    // QTRY_COMPARE keeps polling until the list matches or its timeout passes.
    QTRY_COMPARE(desk.opened(), opened.isEmpty() ? QByteArrayList() : QByteArrayList{opened});
    // Whatever was dropped, and wherever, the link selector stays on 甲.
    QCOMPARE(link_selector(desk.window()).currentText(), u"甲"_s);
}

void AddressPickupTest::drop_nothingToTakeOrMoveOnly_isRefused() {
    Desk desk;
    QVERIFY(show_and_activate(desk.window()));
    desk.edit().setPlainText(u"old text"_s);
    QMimeData picture;
    // An image carries neither a link nor text, so nothing in it can be taken.
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QMimeData text;
    text.setText(u"https://v.test/1"_s);
    // Both the background and the combine button refuse, and the box and the list of opened
    // addresses stay untouched.
    for (const QPoint at : {QPoint(200, 116), centre_of(desk.window(), combine_button(desk.window()))}) {
        QVERIFY(!drop_at(desk.window(), at, picture));
        // Taken from its place, the text would be gone there: only a copy is taken.
        QVERIFY(!drop_at(desk.window(), at, text, Qt::MoveAction));
    }
    QCOMPARE(desk.edit().toPlainText(), u"old text"_s);
    QCOMPARE(desk.opened(), QByteArrayList());
}

void AddressPickupTest::editBox_empty_showsTheGreyHint() {
    Desk desk;
    // The grey hint shows while the box is empty, which the second check confirms.
    QCOMPARE(desk.edit().placeholderText(), u"粘贴视频网页地址,或把网址拖到这里"_s);
    QCOMPARE(desk.edit().toPlainText(), QString());
}

// QTEST_MAIN builds the application object that the widgets need and runs every private slot as a
// test, with init and cleanup around each.
QTEST_MAIN(AddressPickupTest)
#include "address_pickup_test.moc"
