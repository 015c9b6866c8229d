// The history's rows over real data files, and removing ticked and all records from them.

#include "history_support.h"

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/section_keys.h"
#include "text/marked_file.h"
#include "ui/kit/look.h"
#include "ui/kit/message_box.h"

#include <QSignalSpy>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace lorvane::test;
using lorvane::gbk;
using lorvane::HistoryWindow;
using lorvane::MessageBox;
using lorvane::Text;

class HistoryRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void prepare_records_showsThemInFileOrder_data();
    void prepare_records_showsThemInFileOrder();
    void prepare_withoutRecords_leavesListEmpty_data();
    void prepare_withoutRecords_leavesListEmpty();
    void prepare_hundredThousandRecords_listsEveryRow();
    void prepare_oddFiles_eachRowAsItsKeyReadsAlone_data();
    void prepare_oddFiles_eachRowAsItsKeyReadsAlone();
    void prepare_markedFile_showsTheRowsOfItsGbkTwin_data();
    void prepare_markedFile_showsTheRowsOfItsGbkTwin();

    void removeTicked_someTicked_deletesOnlyTheirEntries_data();
    void removeTicked_someTicked_deletesOnlyTheirEntries();
    void removeTicked_fileChangedSinceListed_removesFromTheFileAsItIsNow();
    void removeAll_confirmed_deletesHistorySection();
    void removal_cancelledOrUnwritable_keepsRowsAndFile_data();
    void removal_cancelledOrUnwritable_keepsRowsAndFile();
};

void HistoryRecordsTest::prepare_records_showsThemInFileOrder_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("title with a bar splits at the last bar")
        << 0 << QStringList{u"1"_s, u"2020年6月17日9时5分3秒"_s, u"片名 | 站点"_s, u"http://v.example/a.html"_s};
    QTest::newRow("title with a bracket")
        << 1 << QStringList{u"2"_s, u"2020年6月17日9时6分"_s, u"[预告] 片名"_s, u"http://v.example/b.html"_s};
    QTest::newRow("empty title") << 2
                                 << QStringList{u"3"_s, u"2020年6月17日9时"_s, QString(), u"http://v.example/c.html"_s};
    QTest::newRow("value without a bar is all address")
        << 3 << QStringList{u"4"_s, u"2020年6月17日"_s, QString(), u"http://v.example/d.html"_s};
    QTest::newRow("address keeps its %7C")
        << 4 << QStringList{u"5"_s, u"2020年6月18日0时0分7秒"_s, u"标题"_s, u"http://v.example/?q=a%7Cb"_s};
    // 纜 is C0 7C in GBK: its second byte is no bar.
    QTest::newRow("bar as a second byte does not split")
        << 5 << QStringList{u"6"_s, u"2020年6月18日1时"_s, u"纜车"_s, u"http://v.example/e.html"_s};
    QTest::newRow("empty address") << 6 << QStringList{u"7"_s, u"2020年6月18日2时"_s, u"无址"_s, QString()};
    // Older versions stored an address's own "|" as it stood: the value splits before the address.
    QTest::newRow("old record with a bar in its address")
        << 7 << QStringList{u"8"_s, u"2019年1月1日1时"_s, u"片名 | 站点"_s, u"http://a.test/x?a=1|2"_s};
}

void HistoryRecordsTest::prepare_records_showsThemInFileOrder() {
    QFETCH(int, row);
    QFETCH(QStringList, cells);

    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file({
        u"2020年6月17日9时5分3秒=片名 | 站点|http://v.example/a.html"_s,
        u"2020年6月17日9时6分=[预告] 片名|http://v.example/b.html"_s,
        u"2020年6月17日9时=|http://v.example/c.html"_s,
        u"2020年6月17日=http://v.example/d.html"_s,
        u"2020年6月18日0时0分7秒=标题|http://v.example/?q=a%7Cb"_s,
        u"2020年6月18日1时=纜车|http://v.example/e.html"_s,
        u"2020年6月18日2时=无址|"_s,
        u"2019年1月1日1时=片名 | 站点|http://a.test/x?a=1|2"_s,
    })));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first
    QCOMPARE(window.records().row_count(), 8);
    QCOMPARE(row_cells(window, row), cells);
    QCOMPARE(lorvane::to_qstring(window.records().key(row)), cells[1]);
    // The window's listing is the one the rows were built from.
    QCOMPARE(keys_of(window.listed_keys()), row_keys(window));
}

void HistoryRecordsTest::prepare_oddFiles_eachRowAsItsKeyReadsAlone_data() {
    QTest::addColumn<QByteArray>("file");
    const Text header = gbk("[历史记录]\r\n");
    const Text later = gbk("[组合框配置]\r\n默认选中项=0\r\n");
    // A key written twice shows the first one's value in both rows; so does a key that differs only
    // in ASCII case. Lines without "=" and keys of blanks show empty rows.
    QTest::newRow("keys twice, odd lines, quotes")
        << bytes(header + "K1=a|http://1/\r\nk1=b|http://2/\r\nodd\r\n \t=blank|http://3/\r\nK2=\"q|http://4/\"\r\n" +
                 "K3='x|http://5/\"\r\n" + later);
    // A zero byte or Ctrl+Z ends the text the keys are listed from, but not the values.
    QTest::newRow("zero byte in a record")
        << bytes(header + "K1=a|http://1/\r\nK2=b" + '\0' + "c|http://2/\r\nK3=x|http://3/\r\n");
    QTest::newRow("Ctrl+Z after the history") << bytes(header + "K1=a|http://1/\r\n" + later + "\x1A[x]\r\ny=1\r\n");
    // The listing takes the first line that begins with "[历史记录]"; reading a key takes the first
    // section of that name, here a header without its "]".
    QTest::newRow("an earlier header without its bracket")
        << bytes(gbk("[历史记录\r\nA=1|http://x/\r\n") + header + "A=2|http://y/\r\nB=3|http://z/\r\n");
    QTest::newRow("the section twice") << bytes(header + "A=1|http://x/\r\n" + header + "B=2|http://y/\r\n");
    QTest::newRow("a value longer than is read") << bytes(header + "A=" + Text(12000, 't') + "|http://x/\r\nB=b\r\n");
    QTest::newRow("last line without its line break") << bytes(header + "A=1|http://x/\r\nB=2|http://y/");
    // A title whose last character another program cut: its line ends at its CR LF all the same.
    QTest::newRow("cut character before a line end")
        << bytes(header + "A=\xB1|http://x/\xB1\r\nB=2|http://y/\r\n" + later);
    QTest::newRow("indented headers") << bytes("  " + header + "A=1|http://x/\r\n\t" + later);
}

void HistoryRecordsTest::prepare_oddFiles_eachRowAsItsKeyReadsAlone() {
    QFETCH(QByteArray, file);
    const Text bytes = file.toStdString();
    const DataDir dir;
    QVERIFY(dir.write_data_file(bytes));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first

    // What the window shows is what listing the keys and reading each of them alone gives.
    const Text text = lorvane::data_text_of(bytes);
    const lorvane::profile::Document document(bytes);
    const lorvane::TextList keys =
        lorvane::section_present_with_entries(text, lorvane::history_section())
            ? lorvane::list_section_keys_in(text, lorvane::section_header(lorvane::history_section()))
            : lorvane::TextList{};
    QCOMPARE(window.records().row_count(), static_cast<int>(keys.size()));
    QVERIFY(!keys.empty());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const lorvane::HistoryRecord record =
            lorvane::history_record(keys[i], lorvane::read_entry_in(document, lorvane::history_section(), keys[i]));
        const int row = static_cast<int>(i);
        const QByteArray where = "row " + QByteArray::number(row);
        QVERIFY2(window.records().cell(row, 0) == lorvane::format_integer(row + 1), where);
        QVERIFY2(window.records().key(row) == keys[i], where);
        QVERIFY2(window.records().cell(row, 1) == record.browse_date, where);
        QVERIFY2(window.records().cell(row, 2) == record.title, where);
        QVERIFY2(window.records().cell(row, 3) == record.address, where);
    }
}

void HistoryRecordsTest::prepare_markedFile_showsTheRowsOfItsGbkTwin_data() {
    QTest::addColumn<int>("savedAs");
    QTest::newRow("UTF-8") << static_cast<int>(SavedAs::utf8);
    QTest::newRow("UTF-16LE") << static_cast<int>(SavedAs::utf16_le);
    QTest::newRow("UTF-16BE") << static_cast<int>(SavedAs::utf16_be);
}

// Saved by Notepad as "UTF-8" or "Unicode": the same rows as the same text saved as GBK.
void HistoryRecordsTest::prepare_markedFile_showsTheRowsOfItsGbkTwin() {
    QFETCH(int, savedAs);
    const Text twin =
        data_file(records_with_odd_line + QStringList{u"2020年6月18日1时=纜车 | 站点|http://v.example/e"_s});
    const auto rows_of = [](const std::string& file) {
        const DataDir dir;
        QList<QStringList> rows;
        if (!dir.write_data_file(file)) {
            return rows;
        }
        QWidget owner;
        const HistoryWindow window(dir.services(), owner);
        for (int row = 0; row < window.records().row_count(); ++row) {
            rows << row_cells(window, row);
        }
        return rows;
    };
    const QList<QStringList> expected = rows_of(twin);
    QCOMPARE(expected.size(), records_with_odd_line.size() + 1);
    QCOMPARE(rows_of(saved_as(twin, static_cast<SavedAs>(savedAs))), expected);
}

void HistoryRecordsTest::prepare_withoutRecords_leavesListEmpty_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("no data file") << false << QByteArray();
    QTest::newRow("no history section") << true << bytes(gbk("[可选组合链接]\r\n甲=http://a/\r\n"));
    QTest::newRow("header at the end") << true << bytes(gbk("[可选组合链接]\r\n甲=http://a/\r\n[历史记录]\r\n"));
    // The loose test passes on the "=" of a later section; the section itself lists nothing.
    QTest::newRow("empty section before another")
        << true << bytes(gbk("[历史记录]\r\n[组合框配置]\r\n默认选中项=0\r\n"));
    // Without any "=" after the header the section counts as absent, odd lines and all.
    QTest::newRow("only lines without =") << true << bytes(gbk("[历史记录]\r\nodd line\r\n"));
}

void HistoryRecordsTest::prepare_withoutRecords_leavesListEmpty() {
    QFETCH(bool, withFile);
    QFETCH(QByteArray, file);

    // The window lists a record first, so that what it lists afterwards shows whether the listing
    // was cleared or left stale.
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file({u"2020年6月17日9时=甲|http://a.example/"_s})));
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first
    QCOMPARE(window.records().row_count(), 1);
    QCOMPARE(window.listed_keys().size(), std::size_t{1});

    if (withFile) {
        QVERIFY(dir.write_data_file(file.toStdString()));
    } else {
        QVERIFY(QFile::remove(dir.data_file()));
    }
    window.prepare_history_window();
    QCOMPARE(window.records().row_count(), 0);
    QVERIFY(window.listed_keys().empty());

    const MessageBox::Recorder boxes;
    const QSignalSpy chosen(&window, &HistoryWindow::addressChosen);
    MessageBox::setNextAnswer(MessageBox::Ok);
    control<QPushButton>(window, u"使用选中项按钮"_s)->click();
    QCOMPARE(boxes.boxes().size(), std::size_t{1});
    QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].title), nothing_selected_title);
    QCOMPARE(chosen.count(), 0);
}

void HistoryRecordsTest::prepare_hundredThousandRecords_listsEveryRow() {
    constexpr int count = 100000;
    const DataDir dir;
    Text file = gbk("[历史记录]\r\n");
    const Text day = gbk("2020年6月17日");
    for (int i = 1; i <= count; ++i) {
        const Text n = std::to_string(i);
        file += day + n + "=" + gbk("标题") + n + "|http://v.example/" + n + "\r\n";
    }
    QVERIFY(dir.write_data_file(file));

    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first
    QCOMPARE(window.records().row_count(), count);
    QCOMPARE(window.listed_keys().size(), std::size_t{count});
    for (const int row : {0, count / 2, count - 1}) {
        const QString n = QString::number(row + 1);
        QCOMPARE(row_cells(window, row),
                 (QStringList{n, u"2020年6月17日"_s + n, u"标题"_s + n, u"http://v.example/"_s + n}));
    }
}

void HistoryRecordsTest::removeTicked_someTicked_deletesOnlyTheirEntries_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("numbersLeft");
    QTest::addColumn<QStringList>("linesLeft");

    const QStringList three{u"2020年6月17日9时=甲|http://a.example/"_s, u"2020年6月17日10时=乙|http://b.example/"_s,
                            u"2020年6月17日11时=丙|http://c.example/"_s};
    QTest::newRow("rows 1 and 3 of three: no renumbering")
        << three << QList<int>{0, 2} << QStringList{u"2"_s} << QStringList{three[1]};
    QTest::newRow("nothing ticked") << three << QList<int>{} << QStringList{u"1"_s, u"2"_s, u"3"_s} << three;
    QTest::newRow("every row") << three << QList<int>{0, 1, 2} << QStringList{} << QStringList{};
    // The odd line lists as an empty key that cannot be deleted: its row and its line stay, and
    // the ticked record after it goes, not the one after that.
    QTest::newRow("odd line and the record after it")
        << records_with_odd_line << QList<int>{1, 2} << QStringList{u"1"_s, u"2"_s, u"4"_s}
        << QStringList{records_with_odd_line[0], records_with_odd_line[1], records_with_odd_line[3]};
    QTest::newRow("record before the odd line") << records_with_odd_line << QList<int>{0}
                                                << QStringList{u"2"_s, u"3"_s, u"4"_s} << records_with_odd_line.mid(1);
}

void HistoryRecordsTest::removeTicked_someTicked_deletesOnlyTheirEntries() {
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, numbersLeft);
    QFETCH(QStringList, linesLeft);

    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file(lines)));
    const MessageBox::Recorder boxes;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first
    QCOMPARE(window.records().row_count(), lines.size());
    for (const int row : ticked) {
        window.records().set_ticked(row, true);
    }

    MessageBox::setNextAnswer(MessageBox::Ok);
    control<QPushButton>(window, u"删除勾选项按钮"_s)->click();

    // The question says how many records go; with none ticked there is nothing to ask.
    QCOMPARE(boxes.boxes().size(), std::size_t{1});
    if (ticked.isEmpty()) {
        QCOMPARE(boxes.boxes()[0].kind, MessageBox::Kind::information);
        QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].text), u"没有勾选的记录,请先勾选要删除的记录。"_s);
    } else {
        QCOMPARE(boxes.boxes()[0].kind, MessageBox::Kind::warning);
        QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].text),
                 u"该操作将删除所有勾选项(共 %1 条记录),你确定这么做吗?"_s.arg(ticked.size()));
        QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].title), u"删除选中项操作"_s);
    }
    QCOMPARE(first_column(window), numbersLeft);
    // Every other byte of the file, the odd line included, stays as it was.
    QCOMPARE(bytes(dir.read_data_file()), bytes(data_file(linesLeft)));
    QCOMPARE(keys_of(window.listed_keys()), row_keys(window));
}

void HistoryRecordsTest::removeTicked_fileChangedSinceListed_removesFromTheFileAsItIsNow() {
    const QString a = u"2020年6月17日9时=甲|http://a.example/"_s;
    const QString b = u"2020年6月17日10时=乙|http://b.example/"_s;
    const QString c = u"2020年6月17日11时=丙|http://c.example/"_s;
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file({a, b, c})));
    const MessageBox::Recorder boxes;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first
    QCOMPARE(window.records().row_count(), 3);

    // Another copy of the program removed A, changed B and recorded D after the window read the file.
    const QString changed_b = u"2020年6月17日10时=乙改|http://b2.example/"_s;
    const QString d = u"2020年6月17日12时=丁|http://d.example/"_s;
    QVERIFY(dir.write_data_file(data_file({changed_b, c, d})));
    window.records().set_ticked(0, true); // A
    window.records().set_ticked(2, true); // C
    MessageBox::setNextAnswer(MessageBox::Ok);
    control<QPushButton>(window, u"删除勾选项按钮"_s)->click();

    // C left the file and its row the list; A, already gone from the file, keeps its row and tick.
    QCOMPARE(bytes(dir.read_data_file()), bytes(data_file({changed_b, d})));
    QCOMPARE(first_column(window), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(window.records().ticked_rows(), std::vector<int>{0});
    QCOMPARE(boxes.boxes().size(), std::size_t{1});
}

void HistoryRecordsTest::removeAll_confirmed_deletesHistorySection() {
    const DataDir dir;
    QVERIFY(dir.write_data_file(data_file(records_with_odd_line)));
    const MessageBox::Recorder boxes;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first
    QCOMPARE(window.records().row_count(), 4);

    MessageBox::setNextAnswer(MessageBox::Ok);
    control<QPushButton>(window, u"全部删除按钮"_s)->click();

    QCOMPARE(boxes.boxes().size(), std::size_t{1});
    QCOMPARE(boxes.boxes()[0].kind, MessageBox::Kind::warning);
    QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].text), u"该操作将清空所有选项(共 4 条记录),你确定这么做吗?"_s);
    QCOMPARE(lorvane::to_qstring(boxes.boxes()[0].title), u"危险的清空操作"_s);
    QCOMPARE(window.records().row_count(), 0);
    QVERIFY(window.listed_keys().empty());
    QCOMPARE(bytes(dir.read_data_file()),
             bytes(gbk("[可选组合链接]\r\n甲=http://jx.example/?url=\r\n[组合框配置]\r\n默认选中项=0\r\n")));
}

void HistoryRecordsTest::removal_cancelledOrUnwritable_keepsRowsAndFile_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("readOnly"); // false: Cancel at the warning; true: OK, but the write fails

    QTest::newRow("删除勾选项, Cancel") << u"删除勾选项按钮"_s << false;
    QTest::newRow("全部删除, Cancel") << u"全部删除按钮"_s << false;
    QTest::newRow("删除勾选项, read-only file") << u"删除勾选项按钮"_s << true;
    QTest::newRow("全部删除, read-only file") << u"全部删除按钮"_s << true;
}

void HistoryRecordsTest::removal_cancelledOrUnwritable_keepsRowsAndFile() {
    QFETCH(QString, button);
    QFETCH(bool, readOnly);

    const DataDir dir;
    const Text file = data_file(records_with_odd_line);
    QVERIFY(dir.write_data_file(file));
    const MessageBox::Recorder boxes;
    QWidget owner;
    HistoryWindow window(dir.services(), owner);
    window.sort_records(0, false); // the file's order, oldest first
    window.records().set_ticked(0, true);
    window.records().set_ticked(2, true);
    const QStringList keys_before = keys_of(window.listed_keys());
    std::optional<ReadOnly> read_only;
    if (readOnly) {
        read_only.emplace(dir.data_file());
        QVERIFY(read_only->ok());
    }

    const auto watchdog = modal_watchdog();
    MessageBox::setNextAnswer(readOnly ? MessageBox::Ok : MessageBox::Cancel);
    if (readOnly) {
        close_box_when_shown();
    }
    control<QPushButton>(window, button)->click();

    QCOMPARE(boxes.boxes().size(), std::size_t{readOnly ? 2u : 1u});
    QCOMPARE(boxes.boxes()[0].kind, MessageBox::Kind::warning);
    if (readOnly) {
        QCOMPARE(boxes.boxes()[1].kind, MessageBox::Kind::information);
        QCOMPARE(lorvane::to_qstring(boxes.boxes()[1].text), save_failed);
    }
    QCOMPARE(first_column(window), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(window.records().ticked_rows(), (std::vector<int>{0, 2}));
    QCOMPARE(keys_of(window.listed_keys()), keys_before);
    QCOMPARE(bytes(dir.read_data_file()), bytes(file));
}

QTEST_MAIN(HistoryRecordsTest)
#include "history_records_test.moc"
