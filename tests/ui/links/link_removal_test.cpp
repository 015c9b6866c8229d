// Removing links: the ticked ones by the keys their rows were built from, or all of them; the
// warnings and their answers, what stays in the file, the list and the main window's selector.

#include "data_dir.h"
#include "links_test_support.h"

#include "store/data_file.h"
#include "text/gbk.h"
#include "ui/kit/look.h"
#include "ui/main/main_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using lorvane::LinkManagerWindow;
using lorvane::MainWindow;
using lorvane::MessageBox;
using lorvane::test::address_box;
using lorvane::test::button;
using lorvane::test::bytes;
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
// The history and the selector at index 3 after the links; both must survive every removal.
const QStringList other_sections{u"[历史记录]"_s, u"2020年6月17日9时=某页|http://jx.a.example/?url=x"_s,
                                 u"[组合框配置]"_s, u"默认选中项=3"_s};
const QStringList abc{u"甲=http://jx.a.example/?url="_s, u"乙=http://jx.b.example/?url="_s,
                      u"丙=http://jx.c.example/?url="_s};

lorvane::Text file_with_links(const QStringList& links) {
    return file_of(QStringList{link_header} + links + other_sections);
}

// The questions say how many links go.
QString remove_ticked_warning(qsizetype links) {
    return u"warning: 该操作将删除所有勾选项(共 %1 条链接),你确定这么做吗? [删除选中项操作]"_s.arg(links);
}
QString remove_all_warning(qsizetype links) {
    return u"warning: 该操作将清空所有选项(共 %1 条链接),你确定这么做吗? [危险的清空操作]"_s.arg(links);
}
const QString nothing_ticked_box = u"information: 没有勾选的链接,请先勾选要删除的链接。 [信息：]"_s;

// The two removals, as rows of a table.
void both_removals() {
    QTest::addColumn<bool>("all");
    QTest::newRow("删除选中") << false;
    QTest::newRow("全部清空") << true;
}

// Puts texts into the edit boxes and a stale item into the selector, so that a test sees whether
// the boxes are left alone and whether the selector was refilled.
void mark_untouched_state(Windows& windows) {
    name_box(windows.manager).setText(u"名称"_s);
    address_box(windows.manager).setText(u"地址"_s);
    link_selector(windows.main).addItem(u"stale"_s);
}

// The removal's button, as the user presses it.
QPushButton& removal_button(const LinkManagerWindow& manager, bool all) {
    return button(manager, all ? u"全部清空按钮"_s : u"删除选中按钮"_s);
}

} // namespace

class LinkRemovalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void removeTicked_deletesExactlyTheTickedKeys_data();
    void removeTicked_deletesExactlyTheTickedKeys();
    void removeAll_deletesLinkSectionOnly();
    void cancelWarning_changesNothing_data();
    void cancelWarning_changesNothing();
    void removeFromReadOnlyFile_reportsAndKeepsRows_data();
    void removeFromReadOnlyFile_reportsAndKeepsRows();
    void reopenAfterRemovingEveryLink_listsNothing();
    void removeAll_ofAnEmptyList_asksNothing();
};

void LinkRemovalTest::removeTicked_deletesExactlyTheTickedKeys_data() {
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("rows_after");
    QTest::addColumn<QStringList>("links_after");
    QTest::addColumn<int>("selected"); // the stored index restored over what is left
    QTest::addColumn<QString>("stored_after"); // "默认选中项" afterwards: 3 unless the default link moved

    QTest::newRow("rows 1 and 3 of 3: row 2 keeps its number")
        << abc << QList<int>{0, 2} << QStringList{u"2|乙|http://jx.b.example/?url="_s} << QStringList{abc[1]} << 0 << u"3"_s;
    // Nothing to remove: no question, a box that says to tick first, nothing refilled.
    QTest::newRow("nothing ticked") << abc << QList<int>()
                                    << QStringList{u"1|甲|http://jx.a.example/?url="_s,
                                                   u"2|乙|http://jx.b.example/?url="_s,
                                                   u"3|丙|http://jx.c.example/?url="_s}
                                    << abc << 2 << u"3"_s;
    // Deleting the last key keeps the section's header line.
    QTest::newRow("every row") << abc << QList<int>{0, 1, 2} << QStringList() << QStringList() << -1 << u"3"_s;
    // The odd line lists as an empty key that cannot be deleted: its row stays, and the rows after
    // it still name their own links.
    const QStringList with_odd_line{abc[0], u"odd line"_s, abc[1], abc[2]};
    QTest::newRow("odd line ticked with others")
        << with_odd_line << QList<int>{0, 1, 3} << QStringList{u"2||"_s, u"3|乙|http://jx.b.example/?url="_s}
        << QStringList{u"odd line"_s, abc[1]} << 0 << u"3"_s;
    QTest::newRow("rows after an odd line")
        << with_odd_line << QList<int>{2}
        << QStringList{u"1|甲|http://jx.a.example/?url="_s, u"2||"_s, u"4|丙|http://jx.c.example/?url="_s}
        << QStringList{abc[0], u"odd line"_s, abc[2]} << 2 << u"2"_s;
    QTest::newRow("only the odd line") << with_odd_line << QList<int>{1}
                                       << QStringList{u"1|甲|http://jx.a.example/?url="_s, u"2||"_s,
                                                      u"3|乙|http://jx.b.example/?url="_s,
                                                      u"4|丙|http://jx.c.example/?url="_s}
                                       << with_odd_line << 3 << u"3"_s;
    // A row whose value is empty is removed like any other.
    QTest::newRow("empty first value") << QStringList{u"空="_s, abc[0]} << QList<int>{0}
                                       << QStringList{u"2|甲|http://jx.a.example/?url="_s} << QStringList{abc[0]} << 0
                                       << u"3"_s;
    // The default link (stored 1: 乙) stays the default when a link before it goes.
    QTest::newRow("default link follows")
        << QStringList{abc[0], abc[1], abc[2], u"丁=http://jx.d.example/?url="_s} << QList<int>{0}
        << QStringList{u"2|乙|http://jx.b.example/?url="_s, u"3|丙|http://jx.c.example/?url="_s,
                       u"4|丁|http://jx.d.example/?url="_s}
        << QStringList{abc[1], abc[2], u"丁=http://jx.d.example/?url="_s} << 2 << u"2"_s;
}

void LinkRemovalTest::removeTicked_deletesExactlyTheTickedKeys() {
    QFETCH(QStringList, links);
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, rows_after);
    QFETCH(QStringList, links_after);
    QFETCH(int, selected);
    QFETCH(QString, stored_after);

    DataDir dir;
    QVERIFY(dir.write_data_file(file_with_links(links)));
    Windows windows(dir);
    QCOMPARE(windows.manager.list_model().row_count(), links.size());
    for (const int row : ticked) {
        windows.manager.list_model().set_ticked(row, true);
    }
    mark_untouched_state(windows);

    MessageBox::Recorder recorder;
    MessageBox::setNextAnswer(MessageBox::Ok);
    ModalAnswerer answerer;
    removal_button(windows.manager, false).click();

    QCOMPARE(lorvane::test::logged_boxes(recorder),
             QStringList{ticked.isEmpty() ? nothing_ticked_box : remove_ticked_warning(ticked.size())});
    QCOMPARE(answerer.shown_boxes(), 0);
    QStringList sections_after = other_sections;
    sections_after.last() = u"默认选中项="_s + stored_after;
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(QStringList{link_header} + links_after + sections_after)));
    if (ticked.isEmpty()) {
        return;
    }
    QCOMPARE(rows_of(windows.manager.list_model()), rows_after);
    // The selector was refilled from the file and set to the stored index, clamped.
    QStringList names;
    for (const QString& link : links_after) {
        names << (link.contains(u'=') ? link.left(link.indexOf(u'=')) : QString());
    }
    QCOMPARE(lorvane::test::items_of(link_selector(windows.main)), names);
    QCOMPARE(link_selector(windows.main).currentIndex(), selected);
    QCOMPARE(lorvane::test::texts_of(windows.manager.listed_names()), names);
    QCOMPARE(name_box(windows.manager).text(), u"名称"_s);
    QCOMPARE(address_box(windows.manager).text(), u"地址"_s);
}

void LinkRemovalTest::removeAll_deletesLinkSectionOnly() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_with_links(abc)));
    Windows windows(dir);
    windows.manager.list_model().set_ticked(1, true);
    mark_untouched_state(windows);

    MessageBox::Recorder recorder;
    MessageBox::setNextAnswer(MessageBox::Ok);
    ModalAnswerer answerer;
    removal_button(windows.manager, true).click();

    QComboBox& selector = link_selector(windows.main);
    QCOMPARE(lorvane::test::logged_boxes(recorder), QStringList{remove_all_warning(3)});
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(other_sections)));
    QCOMPARE(windows.manager.list_model().row_count(), 0);
    QCOMPARE(selector.count(), 0);
    QCOMPARE(selector.currentIndex(), -1);
    QVERIFY(windows.manager.listed_names().empty());
    QCOMPARE(name_box(windows.manager).text(), u"名称"_s);
    QCOMPARE(address_box(windows.manager).text(), u"地址"_s);

    // The stored index 3 stayed: links added again start at the fourth, or the last by clamping.
    const lorvane::DataFile data = dir.data();
    for (const char* name : {"子", "丑", "寅", "卯"}) {
        QVERIFY(data.write_entry(lorvane::link_section(), lorvane::gbk(name), "http://x.example/"));
    }
    windows.main.refresh_link_selector();
    QCOMPARE(selector.currentIndex(), 3);
}

void LinkRemovalTest::cancelWarning_changesNothing_data() {
    both_removals();
}

void LinkRemovalTest::cancelWarning_changesNothing() {
    QFETCH(bool, all);

    DataDir dir;
    const lorvane::Text before = file_with_links(abc);
    QVERIFY(dir.write_data_file(before));
    Windows windows(dir);
    windows.manager.list_model().set_ticked(0, true);
    mark_untouched_state(windows);
    const QStringList items = lorvane::test::items_of(link_selector(windows.main));

    MessageBox::Recorder recorder;
    MessageBox::setNextAnswer(MessageBox::Cancel);
    ModalAnswerer answerer;
    removal_button(windows.manager, all).click();

    QCOMPARE(lorvane::test::logged_boxes(recorder), QStringList{all ? remove_all_warning(3) : remove_ticked_warning(1)});
    QCOMPARE(bytes(dir.read_data_file()), bytes(before));
    QCOMPARE(windows.manager.list_model().row_count(), 3);
    QCOMPARE(windows.manager.list_model().ticked_rows(), std::vector<int>{0});
    // Not refilled: "stale" is still there.
    QCOMPARE(lorvane::test::items_of(link_selector(windows.main)), items);
}

void LinkRemovalTest::removeFromReadOnlyFile_reportsAndKeepsRows_data() {
    both_removals();
}

void LinkRemovalTest::removeFromReadOnlyFile_reportsAndKeepsRows() {
    QFETCH(bool, all);

    DataDir dir;
    const lorvane::Text before = file_with_links(abc);
    QVERIFY(dir.write_data_file(before));
    QVERIFY(lorvane::test::make_read_only(dir));
    Windows windows(dir);
    windows.manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.manager));
    windows.manager.list_model().set_ticked(0, true);
    windows.manager.list_model().set_ticked(2, true);

    // The warning answered by setNextAnswer; the failure box on the screen, as the user would.
    MessageBox::Recorder recorder;
    MessageBox::setNextAnswer(MessageBox::Ok);
    ModalAnswerer answerer;
    removal_button(windows.manager, all).click();

    QCOMPARE(lorvane::test::logged_boxes(recorder),
             (QStringList{all ? remove_all_warning(3) : remove_ticked_warning(2), save_failed_box}));
    QCOMPARE(answerer.shown_boxes(), 1);
    QCOMPARE(bytes(dir.read_data_file()), bytes(before));
    QCOMPARE(windows.manager.list_model().row_count(), 3);
    QCOMPARE(windows.manager.list_model().ticked_rows(), (std::vector<int>{0, 2}));
    QCOMPARE(lorvane::test::items_of(link_selector(windows.main)), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
}

// Every link removed with "删除选中" leaves the header behind, followed by a section with entries:
// the manager opens empty.
void LinkRemovalTest::reopenAfterRemovingEveryLink_listsNothing() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_with_links(abc)));
    MainWindow main(dir.services());
    {
        LinkManagerWindow manager(dir.services(), main);
        for (int row = 0; row < 3; ++row) {
            manager.list_model().set_ticked(row, true);
        }
        MessageBox::setNextAnswer(MessageBox::Ok);
        manager.remove_ticked_links();
    }
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_with_links({})));
    LinkManagerWindow reopened(dir.services(), main);
    QCOMPARE(reopened.list_model().row_count(), 0);
}

// Nothing to clear: no dangerous question about it, and the file stays as it was.
void LinkRemovalTest::removeAll_ofAnEmptyList_asksNothing() {
    DataDir dir;
    const lorvane::Text before = file_of(other_sections);
    QVERIFY(dir.write_data_file(before));
    Windows windows(dir);
    MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    removal_button(windows.manager, true).click();
    QCOMPARE(lorvane::test::logged_boxes(recorder), QStringList());
    QCOMPARE(answerer.shown_boxes(), 0);
    QCOMPARE(bytes(dir.read_data_file()), bytes(before));
}

QTEST_MAIN(LinkRemovalTest)
#include "link_removal_test.moc"
