// Importing and exporting links from the manager's context menu: the import file's forms and
// encodings, what is skipped, the one write, the summary box, and an export read back by an import.

#include "data_dir.h"
#include "links_test_support.h"

#include "text/gbk.h"
#include "ui/kit/look.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTableView>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using lorvane::LinkManagerWindow;
using lorvane::MessageBox;
using lorvane::test::bytes;
using lorvane::test::DataDir;
using lorvane::test::file_of;
using lorvane::test::items_of;
using lorvane::test::link_selector;
using lorvane::test::logged_boxes;
using lorvane::test::ModalAnswerer;
using lorvane::test::rows_of;
using lorvane::test::save_failed_box;
using lorvane::test::Windows;

namespace {

const QStringList stored{u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s};

// Succeeds only if the file opens and every byte is written, so a short write fails the QVERIFY
// instead of leaving a truncated import file.
bool write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// On an open failure this returns marker text rather than empty bytes, so a failing QVERIFY2
// prints that marker and a JSON parse of it fails.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Builds the string an information box is recorded as, in the form logged_boxes returns, so tests
// can compare whole boxes.
QString info(const QString& text) {
    return u"information: "_s + text + u" [信息：]"_s;
}

// Every cell of every row, the key first.
QStringList all_cells(const lorvane::CheckListModel& model) {
    QStringList rows;
    for (int row = 0; row < model.row_count(); ++row) {
        QStringList cells{lorvane::to_qstring(model.key(row))};
        for (int column = 0; column < static_cast<int>(model.columns().size()); ++column) {
            cells << lorvane::to_qstring(model.cell(row, column));
        }
        // Joined with '|' so each row compares as one string with the key first, e.g. "甲 (2)|…".
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows its namesake
// runs once per row.
class LinkExchangeUiTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test, so every window, dialog and box is built with the program's look.
    void initTestCase() { lorvane::apply_program_look(); }
    void import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat_data();
    void import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat();
    void import_listsWhatTheFileHolds_data();
    void import_listsWhatTheFileHolds();
    void import_fileNotWritten_reportsAndListsTheFileAsItIs_data();
    void import_fileNotWritten_reportsAndListsTheFileAsItIs();
    void import_unreadableFile_saysSo();
    void export_thenImportIntoAnEmptyList_givesTheSameLinks_data();
    void export_thenImportIntoAnEmptyList_givesTheSameLinks();
    void dialogs_startInTheFolderUsedLast();
};

// "content" is the import file's bytes, "added" is the lines expected at the end of the link
// section in order, and "box" is the summary text, where '*' marks a part left unchecked.
void LinkExchangeUiTest::import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("added"); // the new lines of the link section
    QTest::addColumn<QString>("box");

    // Comma, '=', '|' and tab all separate name and address, CRLF ends a line like LF, and a bare
    // address takes its host as its name; the comment and blank lines are not counted as skipped.
    QTest::newRow("every text form, UTF-8")
        << u"乙,https://b.example/?u=\n丙=https://c.example/?u=\r\n丁|https://d.example/?u=\n戊\thttps://e.example/"
           u"?u=\n"
           u"https://host.example/p?u=\n# a comment\n\n"_s.toUtf8()
        << QStringList{u"乙=https://b.example/?u="_s, u"丙=https://c.example/?u="_s, u"丁=https://d.example/?u="_s,
                       u"戊=https://e.example/?u="_s, u"host.example=https://host.example/p?u="_s}
        << u"导入 5 条,跳过 0 条(重复或无效)。"_s;
    // The BOM must be dropped before the content is recognised as JSON.
    QTest::newRow("JSON array, UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBF") + u"[{\"name\":\"乙\",\"url\":\"https://b.example/?u=\"}]"_s.toUtf8()
        << QStringList{u"乙=https://b.example/?u="_s} << u"导入 1 条,跳过 0 条(重复或无效)。"_s;
    // 甲 is taken, so its new address is stored as "甲 (2)"; 乙's address equals the stored 甲's, so 乙
    // is the one skip.
    QTest::newRow("JSON parses, a taken name and a stored address")
        << u"{\"parses\":[{\"name\":\"甲\",\"url\":\"https://z.example/?u=\"},"
           u"{\"name\":\"乙\",\"url\":\"https://a.example/?u=\"}]}"_s.toUtf8()
        << QStringList{u"甲 (2)=https://z.example/?u="_s} << u"导入 1 条,跳过 1 条(重复或无效)。"_s;
    // 甲/x becomes 甲 (2); the ftp address, 丙's stored address, 丁's repeat of x, and the line with
    // no address are the four skips; 甲/y becomes 甲 (3).
    QTest::newRow("GBK, duplicates and invalid lines")
        << bytes(lorvane::gbk("甲,https://x.example/\r\n乙,ftp://b.example/\r\n丙,https://a.example/?u=\r\n"
                              "丁,https://x.example/\r\n没有地址\r\n甲,https://y.example/\r\n"))
        << QStringList{u"甲 (2)=https://x.example/"_s, u"甲 (3)=https://y.example/"_s}
        << u"导入 2 条,跳过 4 条(重复或无效)。"_s;
    // Looks like JSON, is no JSON: the box says so and why, before the count of its lines read as text.
    QTest::newRow("broken JSON says so")
        << u"[{\"name\":\"乙\",\"url\":\"https://b.example/?u=\"}"_s.toUtf8() << QStringList()
        << u"所选文件不是有效的 JSON,已按文本读取:*(第 45 字节处)\n导入 0 条,跳过 1 条(重复或无效)。"_s;
}

void LinkExchangeUiTest::import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, added);
    QFETCH(QString, box);
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(stored)));
    // The import file sits in the data folder's parent, outside the folder the data file lives in.
    const QString path = dir.data_folder() + u"/../import.txt"_s;
    QVERIFY(write_file(path, content));
    Windows windows(dir);
    int announced = 0;
    // Counts linksChanged emissions; exactly one is expected however many links the file adds.
    QObject::connect(&windows.manager, &lorvane::LinkManagerWindow::linksChanged, [&announced] { ++announced; });
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;

    windows.manager.import_links_from(path);
    // "*" stands for the JSON parser's own words, in the language of the toolkit's translations.
    const QStringList boxes = logged_boxes(recorder);
    QCOMPARE(boxes.size(), 1);
    // Without a '*' the box must match exactly; with one, it must start and end with the fixed
    // pieces and hold at least one character between them.
    const QStringList parts = info(box).split(u'*');
    if (parts.size() == 1) {
        QCOMPARE(boxes[0], info(box));
    } else {
        QVERIFY2(boxes[0].startsWith(parts.first()) && boxes[0].endsWith(parts.last()) &&
                     boxes[0].size() > parts.first().size() + parts.last().size(),
                 qPrintable(boxes[0]));
    }
    // Byte for byte: the stored lines unchanged, then the added lines, in the file's order.
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(stored + added)));
    QCOMPARE(announced, 1);
    QStringList names{u"甲"_s};
    for (const QString& line : added) {
        names << line.section(u'=', 0, 0);
    }
    QCOMPARE(items_of(link_selector(windows.main)), names);
    QCOMPARE(windows.manager.list_model().row_count(), static_cast<int>(names.size()));
}

void LinkExchangeUiTest::import_listsWhatTheFileHolds_data() {
    // "meanwhile" is written over the data file after the manager has read it; an empty list
    // leaves the file untouched.
    QTest::addColumn<QStringList>("meanwhile"); // the file as another copy left it after the list was shown
    const QStringList checks{u"[链接检测]"_s, u"甲=5|正常|2026-12-01 10:00:00"_s,
                             u"丁=7|正常|2026-12-01 10:00:00"_s}; // 丁's result was for another link
    QTest::newRow("the file as listed") << QStringList();
    // 戊 is added beside 甲 and 乙; in the next row 甲's address changes; in the last, 乙 is gone.
    QTest::newRow("a link stored by another copy")
        << QStringList{u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s, u"乙=https://b.example/?u="_s,
                       u"戊=https://e.example/"_s} + checks;
    QTest::newRow("an address changed by another copy")
        << QStringList{u"[可选组合链接]"_s, u"甲=https://other.example/"_s, u"乙=https://b.example/?u="_s} + checks;
    QTest::newRow("a link removed by another copy")
        << QStringList{u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s} + checks;
}

// Whether the new rows are added to the list or the list is read anew, it shows what a manager
// opened afterwards shows: every name, address, number and status.
void LinkExchangeUiTest::import_listsWhatTheFileHolds() {
    QFETCH(QStringList, meanwhile);
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of({u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s, u"乙=https://b.example/?u="_s,
                                         u"[链接检测]"_s, u"甲=5|正常|2026-12-01 10:00:00"_s,
                                         u"丁=7|正常|2026-12-01 10:00:00"_s})));
    const QString path = dir.data_folder() + u"/../import.txt"_s;
    // Of these four lines, 甲 is taken and must come back as 甲 (2), while 丁 has a check result in
    // the data file but no link.
    QVERIFY(write_file(path, u"丙,https://c.example/\n丁,https://d.example/\nhttps://host.example/p\n甲,https://f.example/\n"_s
                                 .toUtf8()));
    Windows windows(dir);
    const QStringList before = all_cells(windows.manager.list_model());
    // Before the import, the list has 甲 and 乙, and 甲 shows its 5 ms check result.
    QCOMPARE(before.size(), 2);
    QVERIFY2(before[0].endsWith(u"正常 5毫秒"_s), qPrintable(before[0]));
    if (!meanwhile.isEmpty()) {
        // Written after the list is shown, so the import meets a file that differs from what the
        // window holds.
        QVERIFY(dir.write_data_file(file_of(meanwhile)));
    }
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;

    windows.manager.import_links_from(path);

    // A manager built now reads the data file afresh; the first window's list must match it cell
    // for cell.
    LinkManagerWindow fresh(dir.services(), windows.main);
    fresh.set_pasted_text(windows.main.pasted_address());
    const QStringList after = all_cells(windows.manager.list_model());
    QCOMPARE(after, all_cells(fresh.list_model()));
    // At least 5 rows, since even with 乙 removed there are 甲 plus the four imported; 甲 (2) is
    // last, as the last line of the import file.
    QVERIFY2(after.size() >= 5 && after.last().startsWith(u"甲 (2)|"_s), qPrintable(after.join(u'\n')));
    // 丁's row ends with its address and an empty last cell.
    QVERIFY2(after.filter(u"丁|"_s).size() == 1 && after.filter(u"丁|"_s)[0].endsWith(u"|https://d.example/|"_s),
             qPrintable(after.join(u'\n'))); // no status: its old result was dropped
    QCOMPARE(windows.manager.listed_names(), fresh.listed_names());
}

namespace {

// A folder marked append-only for as long as this lives: files may be made in it, but none replaced
// or removed, whoever asks. The data file stays writable, so a write gets as far as the new file and
// fails to put it in the old one's place. An empty name marks nothing.
class AppendOnlyFolder {
public:
    explicit AppendOnlyFolder(const QString& folder) {
#ifdef __linux__
        // Opens the folder itself; an empty name fails here, fd_ stays negative and nothing is
        // marked.
        fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        // The current flags are read first so the destructor can put back exactly these.
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            original_ = flags;
            flags |= FS_APPEND_FL;
            // Setting the append-only flag usually needs CAP_LINUX_IMMUTABLE and a file system
            // that supports the flag, so set_ records whether it took effect.
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
#else
        // Elsewhere nothing is marked and set() stays false, so the append-only row is skipped.
        static_cast<void>(folder);
#endif
    }
    ~AppendOnlyFolder() {
#ifdef __linux__
        // Restored only when it was changed, so the temporary folder's files can be removed again.
        if (set_) {
            ::ioctl(fd_, FS_IOC_SETFLAGS, &original_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
#endif
    }
    // Not copyable, so the flags are restored and the descriptor closed exactly once.
    AppendOnlyFolder(const AppendOnlyFolder&) = delete;
    AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
    bool set() const { return set_; }

private:
    int fd_ = -1;
    int original_ = 0;
    bool set_ = false;
};

} // namespace

void LinkExchangeUiTest::import_fileNotWritten_reportsAndListsTheFileAsItIs_data() {
    QTest::addColumn<bool>("append_only_folder");
    // Refused before anything is written.
    QTest::newRow("read-only data file") << false;
    // The new rows go into the list while the file is written; the write then fails at its end, and
    // the list shows the file as it is, without them.
    QTest::newRow("data file cannot be replaced") << true;
}

void LinkExchangeUiTest::import_fileNotWritten_reportsAndListsTheFileAsItIs() {
    QFETCH(const bool, append_only_folder);
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(stored)));
    // Only the read-only row makes the data file read-only; the append-only row keeps it writable.
    QVERIFY(append_only_folder || lorvane::test::make_read_only(dir));
    const QString path = dir.data_folder() + u"/../import.txt"_s;
    QVERIFY(write_file(path, "乙,https://b.example/?u=\n丙,https://c.example/?u=\n"));
    Windows windows(dir);
    const AppendOnlyFolder folder(append_only_folder ? dir.data_folder() : QString());
    // If marking failed, the case cannot be made, so the row is skipped rather than passed.
    if (append_only_folder && !folder.set()) {
        QSKIP("this file system cannot mark a folder append-only here");
    }
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.import_links_from(path);
    // Exactly one box, the save failure, with no import summary after it.
    QCOMPARE(logged_boxes(recorder), QStringList{save_failed_box});
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(stored)));
    // The list keeps only the stored link, row number 1, without 乙 or 丙.
    QCOMPARE(rows_of(windows.manager.list_model()), QStringList{u"1|甲|https://a.example/?u="_s});
}

void LinkExchangeUiTest::import_unreadableFile_saysSo() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(stored)));
    Windows windows(dir);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    // The file does not exist; the box says so and the data file is left as it was.
    windows.manager.import_links_from(dir.data_folder() + u"/missing.txt"_s);
    QCOMPARE(logged_boxes(recorder), QStringList{info(u"导入失败,无法读取所选文件!"_s)});
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(stored)));
}

void LinkExchangeUiTest::export_thenImportIntoAnEmptyList_givesTheSameLinks_data() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written_as");
    QTest::addColumn<bool>("json");
    const QString text = u"文本文件 (*.txt)"_s;
    const QString json = u"JSON 文件 (*.json)"_s;
    QTest::newRow("text") << u"links.txt"_s << text << u"links.txt"_s << false;
    QTest::newRow("JSON") << u"links.json"_s << json << u"links.json"_s << true;
    // The filter decides the format; a name without an extension gets the filter's.
    QTest::newRow("JSON filter, bare name") << u"out3"_s << json << u"out3.json"_s << true;
    QTest::newRow("text filter, bare name") << u"out3"_s << text << u"out3.txt"_s << false;
    // The extension is kept as typed, but the content is JSON because the filter says so.
    QTest::newRow("JSON filter, another extension") << u"links.txt"_s << json << u"links.txt"_s << true;
}

void LinkExchangeUiTest::export_thenImportIntoAnEmptyList_givesTheSameLinks() {
    QFETCH(QString, file_name);
    QFETCH(QString, filter);
    QFETCH(QString, written_as);
    QFETCH(bool, json);
    // A name with a comma and addresses with a comma and a {url_encoded} placeholder must survive
    // both formats.
    const QStringList links{u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s,
                            u"备用,线路=https://b.example/?a=1,2&u="_s, u"丙=https://c.example/parse/{url_encoded}"_s};
    DataDir from;
    QVERIFY(from.write_data_file(file_of(links)));
    const QString folder = from.data_folder() + u"/../"_s;
    // Resolves the written path and format from the name and filter alone, with no dialog.
    const lorvane::LinkFileChoice choice = lorvane::LinkManagerWindow::export_target(folder + file_name, filter);
    QCOMPARE(choice.path, folder + written_as);
    {
        Windows windows(from);
        const MessageBox::Recorder recorder;
        // Answers the box that reports the export.
        MessageBox::setNextAnswer(MessageBox::Ok);
        windows.manager.export_links_to(choice.path, choice.format);
        // Three links: the section header is not counted.
        QCOMPARE(logged_boxes(recorder), QStringList{info(u"已导出 3 条链接。"_s)});
    }
    const QByteArray exported = read_file(choice.path);
    if (json) {
        const QJsonArray array = QJsonDocument::fromJson(exported).array();
        QCOMPARE(array.size(), 3);
        QCOMPARE(array[1].toObject()[u"name"_s].toString(), u"备用,线路"_s);
        QCOMPARE(array[1].toObject()[u"url"_s].toString(), u"https://b.example/?a=1,2&u="_s);
    } else {
        // Text export writes name, a comma, then the address, one link per line.
        QVERIFY2(exported.startsWith(u"甲,https://a.example/?u=\n"_s.toUtf8()), exported.constData());
    }

    DataDir to;
    QVERIFY(to.write_data_file({}));
    Windows windows(to);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.import_links_from(choice.path);
    QCOMPARE(logged_boxes(recorder), QStringList{info(u"导入 3 条,跳过 0 条(重复或无效)。"_s)});
    // Importing into an empty list must rebuild the exporting data file exactly, so order and the
    // comma in "备用,线路" survive.
    QCOMPARE(bytes(to.read_data_file()), bytes(file_of(links)));
}

// Through the dialogs as a user meets them: the export's name without an extension under the JSON
// filter, and the import's dialog then opening in the folder the export used.
void LinkExchangeUiTest::dialogs_startInTheFolderUsedLast() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(stored)));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    Windows windows(dir);
    QString import_dialog_folder;
    int dialogs = 0;
    // Queued before the action is triggered; if no file dialog is yet the active modal widget, it
    // tries again after 10 ms.
    const std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QTimer::singleShot(10, answer);
            return;
        }
        ++dialogs;
        // The save dialog is sent to another folder with the JSON filter and a bare name, so the
        // export should write out3.json there.
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            dialog->setDirectory(elsewhere.path());
            dialog->selectNameFilter(u"JSON 文件 (*.json)"_s);
            dialog->selectFile(u"out3"_s);
            static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
        } else {
            // The open dialog's starting folder is recorded, then rejected, so nothing is
            // imported.
            import_dialog_folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    };
    // Export comes first: the import dialog is expected to open in the folder the export used.
    for (const QString& action_text : {u"导出链接..."_s, u"导入链接..."_s}) {
        QAction* action = nullptr;
        // Finds each action by its text among the list's context-menu actions; if several match,
        // the last is used.
        for (QAction* a : lorvane::test::control<QTableView>(windows.manager, u"超级列表框1"_s)->actions()) {
            if (a->text() == action_text) {
                action = a;
            }
        }
        QVERIFY(action != nullptr);
        MessageBox::setNextAnswer(MessageBox::Ok); // "已导出 1 条链接。"
        // Scheduled before trigger so the answer runs once the dialog is open.
        QTimer::singleShot(0, answer);
        action->trigger();
    }
    QCOMPARE(dialogs, 2);
    // The bare name under the JSON filter wrote a JSON array to out3.json in the chosen folder.
    QVERIFY(QJsonDocument::fromJson(read_file(elsewhere.path() + u"/out3.json"_s)).isArray());
    QCOMPARE(import_dialog_folder, QDir(elsewhere.path()).absolutePath());
}

// Creates the application and runs every slot; the .moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_MAIN(LinkExchangeUiTest)
#include "link_exchange_ui_test.moc"
