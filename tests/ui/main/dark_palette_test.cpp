// The program's windows under a dark system palette: the lists, the hints, the toolbar and the
// announcement follow the palette rather than standing white, black or light grey on it.

#include "dark_palette.h"
#include "data_dir.h"
#include "main_test_support.h"
#include "window_driving.h"

#include "text/gbk.h"
#include "ui/history/history_window.h"
#include "ui/kit/look.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;
using lorvane::gbk;
using lorvane::MainWindow;
using lorvane::Text;
using lorvane::test::ApplicationPalette;
using lorvane::test::control;
using lorvane::test::dark_palette;
using lorvane::test::history_toolbar;
using lorvane::test::painted_at;
using lorvane::test::show_and_activate;

namespace {

// One history record, so the history list has a row to show.
const Text history_file = gbk("[历史记录]\r\n2020年6月17日9时=片名|http://a.example/\r\n");

// The toolbar's own background: its corner, beside the picture.
QColor toolbar_colour(const MainWindow& window) {
    // One pixel in from the toolbar's top left corner, where only its background is painted.
    return painted_at(history_toolbar(window), QPoint(1, 1));
}

// Whether the solid strokes of the word "浏览" on the toolbar's button are light, rather than dark.
bool toolbar_word_is_light(const MainWindow& window) {
    // The first action's icon, drawn at 40 by 20, is what the word is read from.
    const QImage picture = history_toolbar(window).actions().constFirst()->icon().pixmap(QSize(40, 20)).toImage();
    // Only nearly opaque pixels count, so the soft edges of the strokes are skipped.
    constexpr int solid_alpha = 192;
    int light = 0;
    int dark = 0;
    // Only the columns from x = 20 on, the right half of the drawing, are counted.
    for (int x = 20; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.alpha() >= solid_alpha) {
                (pixel.lightness() > 127 ? light : dark) += 1;
            }
        }
    }
    // An icon with no solid pixel there counts as not light.
    return light > 0 && dark == 0;
}

// A corner of the list's viewport, where no row and no hint text is drawn.
QColor list_background(QTableView& list) {
    const QRect area = list.viewport()->rect();
    // Two pixels in from the bottom right of the viewport.
    return painted_at(*list.viewport(), area.bottomRight() - QPoint(2, 2));
}

} // namespace

class DarkPaletteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void mainWindow_darkPalette_toolbarStripAndHintFollowIt();
    void mainWindow_paletteChangedWhileShown_toolbarAndItsWordFollowWithoutDrift();
    void linkManager_darkPalette_listAndHintFollowIt();
    void historyWindow_darkPalette_listFollowsIt();
};

void DarkPaletteTest::mainWindow_darkPalette_toolbarStripAndHintFollowIt() {
    const QPalette dark = dark_palette();
    const ApplicationPalette applied(dark);
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));

    // Between the two rows of shortcuts.
    QCOMPARE(painted_at(window, QPoint(200, 208)), dark.color(QPalette::Button));
    // A shade darker than the window, as on the light palette: no light patch.
    const QRgb shade = dark.color(QPalette::Button).darker(103).rgb();
    // darker(103) means 103 percent darker than the dark palette's button colour.
    QCOMPARE(history_toolbar(window).palette().color(QPalette::Window).rgb(), shade);
    QCOMPARE(toolbar_colour(window).rgb(), shade);
    QVERIFY(toolbar_word_is_light(window));
    QCOMPARE(control<QLabel>(window, u"透明标签1"_s)->palette().color(QPalette::WindowText),
             dark.color(QPalette::WindowText));
    // The placeholder must not be empty, or its colour would never be seen.
    QLineEdit* field = lorvane::test::link_selector(window).lineEdit();
    QVERIFY(!field->placeholderText().isEmpty());
    QCOMPARE(field->palette().color(QPalette::PlaceholderText), dark.color(QPalette::PlaceholderText));
}

void DarkPaletteTest::mainWindow_paletteChangedWhileShown_toolbarAndItsWordFollowWithoutDrift() {
    lorvane::test::DataDir dir;
    MainWindow window(dir.services());
    QVERIFY(show_and_activate(window));
    const QColor light = toolbar_colour(window);
    // On the light palette the toolbar has this fixed grey.
    QCOMPARE(light.rgb(), qRgb(232, 232, 232));
    QVERIFY(!toolbar_word_is_light(window));

    // Two rounds: if the toolbar shaded its current colour rather than the palette's, each switch
    // would drift further from the expected colours.
    for (int round = 0; round < 2; ++round) {
        {
            // The dark palette holds only for this block; once it is gone the toolbar must be back
            // to its light colour.
            const ApplicationPalette applied(dark_palette());
            QCOMPARE(toolbar_colour(window).rgb(), dark_palette().color(QPalette::Button).darker(103).rgb());
            QVERIFY(toolbar_word_is_light(window));
        }
        // Exactly the colour measured before any switch.
        QCOMPARE(toolbar_colour(window), light);
        QVERIFY(!toolbar_word_is_light(window));
    }
}

void DarkPaletteTest::linkManager_darkPalette_listAndHintFollowIt() {
    const QPalette dark = dark_palette();
    const ApplicationPalette applied(dark);
    lorvane::test::DataDir dir;
    MainWindow main(dir.services());
    // The manager is made with the main window passed in.
    lorvane::LinkManagerWindow manager(dir.services(), main);
    QVERIFY(show_and_activate(manager));
    auto* list = control<QTableView>(manager, u"超级列表框1"_s);

    QCOMPARE(list_background(*list), dark.color(QPalette::Base));
    QCOMPARE(list->palette().color(QPalette::Text), dark.color(QPalette::Text));
    auto* hint = control<QLabel>(*list, u"空列表提示"_s);
    // The hint shows over the empty list, in the palette's placeholder colour.
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->palette().color(QPalette::WindowText), dark.color(QPalette::PlaceholderText));
}

void DarkPaletteTest::historyWindow_darkPalette_listFollowsIt() {
    const QPalette dark = dark_palette();
    const ApplicationPalette applied(dark);
    lorvane::test::DataDir dir;
    QVERIFY(dir.write_data_file(history_file));
    MainWindow main(dir.services());
    lorvane::HistoryWindow history(dir.services(), main);
    QVERIFY(show_and_activate(history));
    auto* list = control<QTableView>(history, u"历史记录超级列表框"_s);
    // The record was read, so the list is not empty.
    QCOMPARE(history.records().row_count(), 1);

    QCOMPARE(list_background(*list), dark.color(QPalette::Base));
    QCOMPARE(list->palette().color(QPalette::Text), dark.color(QPalette::Text));
    // The window's own background follows the dark palette's button colour.
    QCOMPARE(painted_at(history, QPoint(20, 390)), dark.color(QPalette::Button));
}

QTEST_MAIN(DarkPaletteTest)
#include "dark_palette_test.moc"
