// The window kit under a dark system palette: the report lists and the fixed windows take their
// colours from the palette rather than black on white, also when it changes while they are shown,
// and a colour derived from the palette does not drift as it changes back and forth.

#include "dark_palette.h"

#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/look.h"

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <optional>

using lorvane::test::ApplicationPalette;
using lorvane::test::dark_palette;
using lorvane::test::painted_at;

namespace {

std::vector<lorvane::CheckListRow> two_rows() {
    return {{"key1", {"1", "name1"}}, {"key2", {"2", "name2"}}};
}

std::vector<lorvane::CheckListColumn> two_columns() {
    return {{lorvane::gbk("序号"), 50}, {lorvane::gbk("名称"), 150}};
}

// Below the two rows: the list's own background.
constexpr QPoint empty_place{100, 150};

// The colours of a shown list, as they stand.
struct ListColours {
    QColor background; // painted in the empty part of the viewport
    QColor text;
    QColor inactive_selection;

    bool operator==(const ListColours&) const = default;
};

// A report list of two rows, shown.
struct ShownList {
    lorvane::CheckListModel model{two_columns()};
    QTableView view;

    bool show() {
        lorvane::setup_check_list(view, model);
        model.set_rows(two_rows());
        view.resize(300, 200);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
};

ListColours colours_of(QTableView& view) {
    const QPalette palette = view.viewport()->palette();
    return {painted_at(*view.viewport(), empty_place), palette.color(QPalette::Text),
            palette.color(QPalette::Inactive, QPalette::Highlight)};
}

} // namespace

class PaletteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void checkList_darkPalette_isDrawnInItsColours();
    void checkList_paletteChangedWhileShown_followsWithoutDrift();
    void fixedWindow_paletteChangedWhileShown_staysOnTheButtonColour();
};

void PaletteTest::checkList_darkPalette_isDrawnInItsColours() {
    const QPalette dark = dark_palette();
    const ApplicationPalette applied(dark);
    ShownList list;
    QVERIFY(list.show());

    const ListColours seen = colours_of(list.view);
    QCOMPARE(seen.background, dark.color(QPalette::Base));
    QCOMPARE(seen.text, dark.color(QPalette::Text));
    // The selection stays as visible without the focus: the palette's own selection colour.
    QCOMPARE(seen.inactive_selection, dark.color(QPalette::Active, QPalette::Highlight));
}

void PaletteTest::checkList_paletteChangedWhileShown_followsWithoutDrift() {
    ShownList list;
    QVERIFY(list.show());
    const ListColours light = colours_of(list.view);
    QCOMPARE(light.background, QApplication::palette().color(QPalette::Base));

    std::optional<ListColours> first_dark;
    for (int round = 0; round < 2; ++round) {
        {
            const ApplicationPalette applied(dark_palette());
            const ListColours dark = colours_of(list.view);
            QCOMPARE(dark.background, dark_palette().color(QPalette::Base));
            QCOMPARE(dark.text, dark_palette().color(QPalette::Text));
            QCOMPARE(dark.inactive_selection, dark_palette().color(QPalette::Active, QPalette::Highlight));
            if (first_dark) {
                QVERIFY(dark == *first_dark);
            }
            first_dark = dark;
        }
        QVERIFY(colours_of(list.view) == light);
    }
}

void PaletteTest::fixedWindow_paletteChangedWhileShown_staysOnTheButtonColour() {
    QWidget window;
    lorvane::set_up_fixed_window(window, QSize(120, 80));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QColor light = painted_at(window, QPoint(60, 40));
    QCOMPARE(light, QApplication::palette().color(QPalette::Button));
    for (int round = 0; round < 2; ++round) {
        {
            const ApplicationPalette applied(dark_palette());
            QCOMPARE(window.palette().color(QPalette::Window), dark_palette().color(QPalette::Button));
            QCOMPARE(painted_at(window, QPoint(60, 40)), dark_palette().color(QPalette::Button));
        }
        QCOMPARE(painted_at(window, QPoint(60, 40)), light);
    }
}

QTEST_MAIN(PaletteTest)
#include "palette_test.moc"
