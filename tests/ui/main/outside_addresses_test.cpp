// Addresses from outside the window (the command line, lorvane: links, another copy) into the main
// window: which are opened and which only fill 编辑框1, the order they are taken in, one opening a
// turn of the timer, waiting while a modal window is open, and a data file that changes only by the
// openings' records. The timer is the test's: it counts the turns started and ends them by hand.

#include "data_dir.h"
#include "main_test_support.h"

#include "app/outside_addresses.h"
#include "store/data_file.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::OutsideAddress;
using lorvane::OutsideAddresses;
using lorvane::Text;
using lorvane::test::address_edit;
using lorvane::test::bytes;

namespace {

const Text links = gbk("[可选组合链接]\r\n甲=https://jx.example/?url=\r\n");
const QByteArray prefix = "https://jx.example/?url=";

// The main window over a data file with one link, the addresses taken through the queue with the
// test's turns.
class Intake {
public:
    // The file defaults to `links` alone. `RecordedWindow` builds the window over it and keeps the
    // window's openings for `opened()`.
    explicit Intake(const Text& file = links) : recorded_(file) {}

    MainWindow& window() { return recorded_.window(); }
    const lorvane::test::DataDir& dir() const { return recorded_.dir(); }
    const QByteArrayList& opened() const { return recorded_.opened(); }
    OutsideAddresses& addresses() { return addresses_; }
    // Only `start_turn` raises this count and nothing lowers it: `end_turn` leaves it as it is, so
    // it counts turns begun, not turns running.
    int turns_started() const { return turns_started_; }
    // Every address handed to `deliver`, refused ones included, in the order they went and as
    // their shown text.
    const QStringList& delivered() const { return delivered_; }

    // The turn's second is over: the next address may go.
    void end_turn() { addresses_.turn_over(); }

    // The records of "历史记录", value by value.
    QByteArrayList history() const {
        // Loads the data file anew on each call, so it sees records written since any earlier
        // call.
        const lorvane::DataSnapshot data = lorvane::DataSnapshot::load(dir().data());
        QByteArrayList values;
        // The keys are dropped: the tests compare only the values, each a "|" followed by the
        // opened address.
        for (const Text& key : data.list_section_keys(lorvane::section_header(lorvane::history_section()))) {
            values << bytes(data.read_entry(lorvane::history_section(), key));
        }
        return values;
    }

private:
    // Declared before `addresses_`, so the window exists before the queue that delivers into it,
    // and is destroyed after it.
    lorvane::test::RecordedWindow recorded_;
    int turns_started_ = 0;
    QStringList delivered_;
    // No timer runs. `start_turn` only counts, so a waiting address moves only when the test calls
    // `end_turn`. `held_back` is true while any modal widget is active, so the queue delivers
    // nothing then.
    OutsideAddresses addresses_{{
        .deliver =
            [this](const OutsideAddress& address) {
                // Recorded before the window gets it, so `delivered_` shows what went even when
                // the window refuses to open it.
                delivered_ << address.text;
                lorvane::deliver_outside_address(recorded_.window(), address);
            },
        .held_back = [] { return QApplication::activeModalWidget() != nullptr; },
        .start_turn = [this] { ++turns_started_; },
    }};
};

} // namespace

class OutsideAddressesTest : public QObject {
    Q_OBJECT

private slots:
    // Applied once before any test, so every window is built with the program's look.
    void initTestCase() { lorvane::apply_program_look(); }
    void init() { boxes_.emplace(); }
    // Each test must end with no message box shown: any box's text fails the comparison here,
    // after the test's own checks.
    void cleanup() {
        QCOMPARE(boxes_->texts(), QStringList());
        boxes_.reset();
    }

    void readOutsideAddress_argument_givesShownTextAndWhetherToOpen_data();
    void readOutsideAddress_argument_givesShownTextAndWhetherToOpen();
    void take_oneArgument_fillsEditBoxAndOpensOnlyPlainWebAddresses_data();
    void take_oneArgument_fillsEditBoxAndOpensOnlyPlainWebAddresses();
    void take_severalAddresses_opensOnePerTurnInOrder();
    void take_duringATurn_waitsForItsEnd();
    void take_whileAModalWindowIsOpen_waitsUntilItCloses();
    void take_minimisedWindow_comesToTheFront();

private:
    // Optional so that `init` can build a fresh watch and `cleanup` can drop it for each test.
    std::optional<lorvane::test::BoxWatch> boxes_;
};

void OutsideAddressesTest::readOutsideAddress_argument_givesShownTextAndWhetherToOpen_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("openable");

    const QString page = u"https://v.qq.com/x/cover/abc.html"_s;
    // Adds one row of the table: the argument as given, the text the edit box should show, and
    // whether it may be opened.
    const auto row = [](const char* name, const QString& argument, const QString& shown, bool openable) {
        QTest::newRow(name) << argument << shown << openable;
    };
    row("https address", page, page, true);
    row("http address", u"http://v.test/a?b=1&c=2"_s, u"http://v.test/a?b=1&c=2"_s, true);
    // Share text is shown whole and counts as openable because an https address stands inside it.
    const QString share = u"【腾讯视频】《山海情》第1集 https://v.qq.com/x/cover/abc.html 复制这段话打开"_s;
    row("share text: kept whole, its address opened", share, share, true);
    row("share text over two lines", u"《山海情》\r\n"_s + page, u"《山海情》\r\n"_s + page, true);
    // The `lorvane:` scheme is taken off and what follows is shown. Row 124 shows the scheme is
    // matched whatever its case.
    row("lorvane: link, plain", u"lorvane:"_s + page, page, true);
    // Decoded exactly once: `%3A` becomes ":" and `%25E4` becomes `%E4`, not the byte it would
    // name if decoded again.
    row("lorvane: link, encoded whole", u"lorvane:https%3A%2F%2Fv.qq.com%2Fx%2Fcover%2Fabc.html%3Fa%3D1%26b%3D%25E4"_s,
        u"https://v.qq.com/x/cover/abc.html?a=1&b=%E4"_s, true);
    row("lorvane: link, scheme in capitals", u"LORVANE:"_s + page, page, true);
    // When what follows `lorvane:` is already a plain address, it is not decoded: `%E4%B8%AD` and
    // `%20` stay as written, unlike the row above.
    row("lorvane: link, plain address keeps its escapes", u"lorvane:https://v.test/%E4%B8%AD?q=a%20b"_s,
        u"https://v.test/%E4%B8%AD?q=a%20b"_s, true);

    // From here on every row is refused, yet its text is still shown as the argument gave it.
    row("file address", u"file:///etc/passwd"_s, u"file:///etc/passwd"_s, false);
    row("javascript address", u"javascript:alert(1)"_s, u"javascript:alert(1)"_s, false);
    // Taking off `lorvane:` does not make the address inside acceptable: it is judged on its own
    // scheme.
    row("lorvane: link holding javascript", u"lorvane:javascript:alert(1)"_s, u"javascript:alert(1)"_s, false);
    row("lorvane: link holding an encoded file address", u"lorvane:file%3A%2F%2F%2Fetc%2Fpasswd"_s,
        u"file:///etc/passwd"_s, false);
    // After decoding, the share text holds only an ftp address, so there is no http or https
    // address in it to open.
    row("lorvane: link holding share text of another scheme", u"lorvane:%E7%9C%8B%20ftp%3A%2F%2Fa.test%2F"_s,
        u"看 ftp://a.test/"_s, false);
    // A `lorvane:` link with nothing after it gives empty text and is refused.
    row("empty lorvane: link", u"lorvane:"_s, QString(), false);
    row("words only", u"just words"_s, u"just words"_s, false);
    // A scheme with nothing after it is refused, as are a blank inside the address and a scheme
    // written in capitals.
    row("scheme alone", u"https://"_s, u"https://"_s, false);
    row("blank inside the address", u"https://v.test/a b"_s, u"https://v.test/a b"_s, false);
    row("capital scheme", u"HTTPS://V.TEST/"_s, u"HTTPS://V.TEST/"_s, false);

    // A single control character anywhere refuses the whole argument. The next rows show the same
    // for ESC, DEL, a C1 control and share text.
    row("control character inside", u"https://v.test/a\u0001b"_s, u"https://v.test/a\u0001b"_s, false);
    row("escape at the end", u"https://v.test/a\u001b[31m"_s, u"https://v.test/a\u001b[31m"_s, false);
    row("delete", u"https://v.test/a\u007f"_s, u"https://v.test/a\u007f"_s, false);
    row("C1 control", u"https://v.test/a\u0085"_s, u"https://v.test/a\u0085"_s, false);
    row("control character in share text", u"看\u0007 https://v.test/a"_s, u"看\u0007 https://v.test/a"_s, false);
    // The decoded zero byte stays in the shown text, and that text is refused.
    row("encoded zero byte", u"lorvane:https%3A%2F%2Fv.test%2Fa%00b"_s, u"https://v.test/a\u0000b"_s, false);
    // Share text may hold a line break, but an address never does: what follows it is not opened.
    row("encoded line break after the address", u"lorvane:https%3A%2F%2Fv.test%2F%0Afile%3A%2F%2F%2Fx"_s,
        u"https://v.test/\nfile:///x"_s, false);
    // A byte that is no UTF-8 comes in as a lone surrogate (the command line's escape).
    row("byte that is no UTF-8", page + QChar(char16_t(0xDCFF)), page + QChar(char16_t(0xDCFF)), false);

    const QString long_query = u"https://v.test/?q="_s;
    // `long_query` is 18 characters, so 4,078 `a` make 4,096 ASCII characters, which are 4,096
    // bytes of UTF-8: just inside the limit.
    const QString at_limit = long_query + QString(4096 - long_query.size(), u'a');
    row("4 KiB exactly", at_limit, at_limit, true);
    // 4,097 bytes: one over the limit, refused.
    row("one byte over 4 KiB", at_limit + u'a', at_limit + u'a', false);
    // 18 + 5,120 = 5,138 bytes.
    const QString five_kib = long_query + QString(5 * 1024, u'a');
    row("5 KiB", five_kib, five_kib, false);
    // Taking off `lorvane:` leaves 5,138 bytes, still over the limit.
    row("5 KiB lorvane: link", u"lorvane:"_s + five_kib, five_kib, false);
    // The limit is in bytes of UTF-8: 1,400 Chinese characters are 4,200 of them.
    const QString chinese = u"https://v.test/?q="_s + QString(1400, u'中');
    // 18 + 1,400 × 3 = 4,218 bytes, though only 1,418 characters.
    row("4 KiB in UTF-8 but not in characters", chinese, chinese, false);
}

void OutsideAddressesTest::readOutsideAddress_argument_givesShownTextAndWhetherToOpen() {
    QFETCH(QString, argument);
    QFETCH(QString, shown);
    QFETCH(bool, openable);
    // Reads the argument on its own, with no window or queue involved.
    const OutsideAddress address = lorvane::read_outside_address(argument);
    QCOMPARE(address.text, shown);
    QCOMPARE(address.openable, openable);
}

void OutsideAddressesTest::take_oneArgument_fillsEditBoxAndOpensOnlyPlainWebAddresses_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("opened"); // empty: nothing opened

    const QByteArray page = "https://v.qq.com/x/cover/abc.html";
    // Each expected opening is `prefix` followed by the page, since the file's only link has
    // `prefix` as its address.
    QTest::newRow("plain") << QString::fromLatin1(page) << QString::fromLatin1(page) << prefix + page;
    QTest::newRow("lorvane: link, plain")
        << u"lorvane:https://v.qq.com/x/cover/abc.html"_s << QString::fromLatin1(page) << prefix + page;
    QTest::newRow("lorvane: link, encoded")
        << u"lorvane:https%3A%2F%2Fv.qq.com%2Fx%2Fcover%2Fabc.html"_s << QString::fromLatin1(page) << prefix + page;
    QTest::newRow("share text") << u"【腾讯视频】 https://v.qq.com/x/cover/abc.html 复制这段话打开"_s
                                << u"【腾讯视频】 https://v.qq.com/x/cover/abc.html 复制这段话打开"_s << prefix + page;
    // Refused rows carry an empty `opened`: the edit box is filled, but nothing goes to the
    // browser and no turn starts.
    QTest::newRow("file") << u"lorvane:file:///etc/passwd"_s << u"file:///etc/passwd"_s << QByteArray();
    QTest::newRow("javascript") << u"lorvane:javascript%3Aalert(document.cookie)"_s
                                << u"javascript:alert(document.cookie)"_s << QByteArray();
    // An escape sequence is shown exactly as it came, but it is not opened.
    QTest::newRow("control characters") << u"https://v.test/\u001b]0;x\u0007"_s << u"https://v.test/\u001b]0;x\u0007"_s
                                        << QByteArray();
    const QString five_kib = u"https://v.test/?q="_s + QString(5 * 1024, u'a');
    QTest::newRow("5 KiB") << five_kib << five_kib << QByteArray();
}

void OutsideAddressesTest::take_oneArgument_fillsEditBoxAndOpensOnlyPlainWebAddresses() {
    QFETCH(QString, argument);
    QFETCH(QString, shown);
    QFETCH(QByteArray, opened);
    // `默认选中项=0` picks the first and only link, 甲. The extra section also lets the byte comparison
    // below check that this setting stays as written.
    const Text file = links + gbk("[组合框配置]\r\n默认选中项=0\r\n");
    Intake intake(file);

    intake.addresses().take({argument});
    // The edit box is filled whether or not the address is opened.
    QCOMPARE(address_edit(intake.window()).toPlainText(), shown);
    QCOMPARE(intake.opened(), opened.isEmpty() ? QByteArrayList() : QByteArrayList{opened});
    // A refused address starts no turn: what comes after it need not wait.
    QCOMPARE(intake.turns_started(), opened.isEmpty() ? 0 : 1);
    // Nothing but the opening's record reaches the data file.
    const Text after = intake.dir().read_data_file();
    if (opened.isEmpty()) {
        // A refused address leaves the data file unchanged byte for byte.
        QCOMPARE(bytes(after), bytes(file));
    } else {
        // An opening may only add to the file: the original bytes must stay its start. History
        // gets one record, the opened address after `prefix` with a "|" before it. For share text,
        // that record is the address alone.
        QCOMPARE(bytes(after.substr(0, file.size())), bytes(file));
        QCOMPARE(intake.history(), QByteArrayList{"|" + opened.sliced(prefix.size())});
    }
}

void OutsideAddressesTest::take_severalAddresses_opensOnePerTurnInOrder() {
    Intake intake;
    // Five arguments, two of them refused: the `javascript` one and the `file` one.
    intake.addresses().take({u"https://a.test/1"_s, u"lorvane:javascript:alert(1)"_s,
                             u"lorvane:https%3A%2F%2Fb.test%2F2"_s, u"http://c.test/3"_s, u"file:///etc/passwd"_s});

    // The first at once; the others wait for the turns, the refused ones only for those before them.
    QCOMPARE(intake.opened(), QByteArrayList{prefix + "https://a.test/1"});
    // The refused `javascript` address sits behind the first opening and has not gone yet, though
    // it will start no turn.
    QCOMPARE(intake.delivered(), QStringList{u"https://a.test/1"_s});
    // One turn's end lets the refused address go, and then the next openable one at once, with no
    // end in between.
    intake.end_turn();
    QCOMPARE(intake.opened(), (QByteArrayList{prefix + "https://a.test/1", prefix + "https://b.test/2"}));
    QCOMPARE(intake.delivered(), (QStringList{u"https://a.test/1"_s, u"javascript:alert(1)"_s, u"https://b.test/2"_s}));
    intake.end_turn();
    const QByteArrayList all{prefix + "https://a.test/1", prefix + "https://b.test/2", prefix + "http://c.test/3"};
    QCOMPARE(intake.opened(), all);
    // `waiting()` counts the addresses not yet delivered: only the `file` address is left.
    QCOMPARE(intake.addresses().waiting(), std::size_t{1});
    // The refused one goes at the turn's end and starts no turn of its own.
    intake.end_turn();
    QCOMPARE(intake.opened(), all);
    QCOMPARE(intake.addresses().waiting(), std::size_t{0});
    // The last address delivered fills the edit box, even though it is refused.
    QCOMPARE(address_edit(intake.window()).toPlainText(), u"file:///etc/passwd"_s);
    // Three turns for the three openings. Ending a turn with nothing left starts no new one.
    QCOMPARE(intake.turns_started(), 3);
    intake.end_turn();
    QCOMPARE(intake.turns_started(), 3);

    // One record for each opening, and the links as they were.
    QCOMPARE(intake.history(), (QByteArrayList{"|https://a.test/1", "|https://b.test/2", "|http://c.test/3"}));
    // The link section stays as the start of the file, with the history records after it.
    QVERIFY(intake.dir().read_data_file().starts_with(links));
}

void OutsideAddressesTest::take_duringATurn_waitsForItsEnd() {
    Intake intake;
    // Each `take` call queues behind the running turn, whether its addresses came together or one
    // by one.
    intake.addresses().take({u"https://a.test/1"_s});
    intake.addresses().take({u"https://b.test/2"_s});
    intake.addresses().take({u"https://c.test/3"_s});
    QCOMPARE(intake.opened(), QByteArrayList{prefix + "https://a.test/1"});
    // Until the turn ends, only the first address has reached the edit box.
    QCOMPARE(address_edit(intake.window()).toPlainText(), u"https://a.test/1"_s);
    // Each end lets exactly one more opening go: b after the first end, c after the second.
    intake.end_turn();
    intake.end_turn();
    QCOMPARE(intake.opened(),
             (QByteArrayList{prefix + "https://a.test/1", prefix + "https://b.test/2", prefix + "https://c.test/3"}));
}

void OutsideAddressesTest::take_whileAModalWindowIsOpen_waitsUntilItCloses() {
    Intake intake;
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Confirms `held_back` will be true, since the dialog is the active modal widget.
    QVERIFY(QApplication::activeModalWidget() == &dialog);

    // Held back entirely: nothing is opened and the edit box stays empty, yet a turn is started so
    // the queue can look again.
    intake.addresses().take({u"https://a.test/1"_s});
    QCOMPARE(intake.opened(), QByteArrayList());
    QCOMPARE(address_edit(intake.window()).toPlainText(), QString());
    // The turn looks again a second later, and finds the window still open.
    QCOMPARE(intake.turns_started(), 1);
    // The dialog is still open, so the address stays held and another turn begins: two in all.
    intake.end_turn();
    QCOMPARE(intake.opened(), QByteArrayList());
    QCOMPARE(intake.turns_started(), 2);

    dialog.close();
    // With the dialog closed, the next turn's end delivers the held address.
    intake.end_turn();
    QCOMPARE(intake.opened(), QByteArrayList{prefix + "https://a.test/1"});
}

void OutsideAddressesTest::take_minimisedWindow_comesToTheFront() {
    Intake intake;
    QWidget other;
    QVERIFY(lorvane::test::show_and_activate(intake.window()));
    // Activating another widget makes sure the main window is not the active one before it is
    // minimised.
    QVERIFY(lorvane::test::show_and_activate(other));
    intake.window().showMinimized();
    QVERIFY(intake.window().isMinimized());

    // A refused address is enough: the window is restored, made active and its edit box filled,
    // though nothing is opened.
    intake.addresses().take({u"lorvane:file:///etc/passwd"_s});
    QVERIFY(!intake.window().isMinimized());
    QVERIFY(QTest::qWaitForWindowActive(&intake.window()));
    QCOMPARE(address_edit(intake.window()).toPlainText(), u"file:///etc/passwd"_s);
}

QTEST_MAIN(OutsideAddressesTest)
#include "outside_addresses_test.moc"
