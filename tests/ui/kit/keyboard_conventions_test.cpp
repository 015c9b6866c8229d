// The keys every window shares, once the program's look is applied: Enter or Return on a focused
// button presses it once, Enter elsewhere presses nothing, and Shift+F10 opens the focused control's
// context menu as the Menu key does.

#include "window_driving.h"

#include "ui/kit/look.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A window as the program's are: buttons that are never default, an edit box.
struct PlainWindow {
    QWidget window;
    QPushButton* button = new QPushButton(u"按钮"_s, &window);
    QToolButton* tool_button = new QToolButton(&window);
    QLineEdit* edit = new QLineEdit(&window);

    PlainWindow() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* control : std::initializer_list<QWidget*>{button, tool_button, edit}) {
            layout->addWidget(control);
        }
        tool_button->setFocusPolicy(Qt::TabFocus);
    }
};

using lorvane::test::menu_on_shift_f10;

} // namespace

class KeyboardConventionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void enter_onAFocusedButton_pressesItOnce_data();
    void enter_onAFocusedButton_pressesItOnce();
    void enter_heldDown_pressesOnce();
    void enter_onAnEditBox_pressesNothing();
    void enter_onAnAutoDefaultButton_pressesItOnce();
    void shiftF10_onAControl_opensItsContextMenu();
};

void KeyboardConventionsTest::enter_onAFocusedButton_pressesItOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("presses");

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
}

void KeyboardConventionsTest::enter_onAFocusedButton_pressesItOnce() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, presses);

    PlainWindow plain;
    QVERIFY(lorvane::test::show_and_activate(plain.window));
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{plain.button, plain.tool_button}) {
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key), modifiers);
        QCOMPARE(clicks.size(), presses);
    }
}

// Held down, the key comes again and again: the button is pressed for the first only.
void KeyboardConventionsTest::enter_heldDown_pressesOnce() {
    PlainWindow plain;
    QVERIFY(lorvane::test::show_and_activate(plain.window));
    QSignalSpy clicks(plain.button, &QAbstractButton::clicked);
    plain.button->setFocus();
    for (const bool repeated : {false, true, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeated);
        QApplication::sendEvent(plain.button, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(plain.button, &release);
    QCOMPARE(clicks.size(), 1);
}

void KeyboardConventionsTest::enter_onAnEditBox_pressesNothing() {
    PlainWindow plain;
    QVERIFY(lorvane::test::show_and_activate(plain.window));
    QSignalSpy clicks(plain.button, &QAbstractButton::clicked);
    QSignalSpy tool_clicks(plain.tool_button, &QAbstractButton::clicked);
    QSignalSpy confirmed(plain.edit, &QLineEdit::returnPressed);
    plain.edit->setFocus();
    QTest::keyClick(plain.edit, Qt::Key_Return);
    QTest::keyClick(plain.edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks.size(), 0);
    QCOMPARE(tool_clicks.size(), 0);
    // The edit box still has Enter for itself.
    QCOMPARE(confirmed.size(), 2);
}

// Qt's own dialogs make their buttons auto-default and press them on Enter themselves: the program's
// handling leaves them alone, so such a button is pressed once and not twice.
void KeyboardConventionsTest::enter_onAnAutoDefaultButton_pressesItOnce() {
    QDialog dialog;
    auto* first = new QPushButton(u"一"_s, &dialog);
    auto* second = new QPushButton(u"二"_s, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    QVERIFY(second->autoDefault());
    QSignalSpy first_clicks(first, &QAbstractButton::clicked);
    QSignalSpy second_clicks(second, &QAbstractButton::clicked);
    QVERIFY(lorvane::test::show_and_activate(dialog));
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(second_clicks.size(), 1);
    QCOMPARE(first_clicks.size(), 0);
}

void KeyboardConventionsTest::shiftF10_onAControl_opensItsContextMenu() {
    PlainWindow plain;
    auto* list = new QTableView(&plain.window);
    plain.window.layout()->addWidget(list);
    for (const QString& text : {u"检测选中链接"_s, u"导入链接..."_s}) {
        list->addAction(new QAction(text, list));
    }
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    QVERIFY(lorvane::test::show_and_activate(plain.window));

    list->setFocus();
    QCOMPARE(menu_on_shift_f10(*list), (QStringList{u"检测选中链接"_s, u"导入链接..."_s}));
    // An edit box's own menu, in Chinese.
    plain.edit->setFocus();
    QVERIFY(menu_on_shift_f10(*plain.edit).contains(u"全选"_s));
    // F10 alone opens nothing.
    list->setFocus();
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    QTest::keyClick(list, Qt::Key_F10);
    QCoreApplication::processEvents();
    QVERIFY(!opened);
}

QTEST_MAIN(KeyboardConventionsTest)
#include "keyboard_conventions_test.moc"
