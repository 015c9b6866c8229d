// Importing and exporting links from the manager's context menu: the import file's forms and
// encodings, what is skipped, the one write, the summary box, and an export read back by an import.

#include "data_dir.h"
#include "links_test_support.h"

#include "text/gbk.h"
#include "ui/kit/look.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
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

bool write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QString info(const QString& text) {
    return u"information: "_s + text + u" [信息：]"_s;
}

} // namespace

class LinkExchangeUiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }
    void import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat_data();
    void import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat();
    void import_readOnlyDataFile_reportsAndChangesNothing();
    void import_unreadableFile_saysSo();
    void export_thenImportIntoAnEmptyList_givesTheSameLinks_data();
    void export_thenImportIntoAnEmptyList_givesTheSameLinks();
};

void LinkExchangeUiTest::import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("added"); // the new lines of the link section
    QTest::addColumn<QString>("box");

    QTest::newRow("every text form, UTF-8")
        << u"乙,https://b.example/?u=\n丙=https://c.example/?u=\r\n丁|https://d.example/?u=\n戊\thttps://e.example/"
           u"?u=\n"
           u"https://host.example/p?u=\n# a comment\n\n"_s.toUtf8()
        << QStringList{u"乙=https://b.example/?u="_s, u"丙=https://c.example/?u="_s, u"丁=https://d.example/?u="_s,
                       u"戊=https://e.example/?u="_s, u"host.example=https://host.example/p?u="_s}
        << u"导入 5 条,跳过 0 条(重复或无效)。"_s;
    QTest::newRow("JSON array, UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBF") + u"[{\"name\":\"乙\",\"url\":\"https://b.example/?u=\"}]"_s.toUtf8()
        << QStringList{u"乙=https://b.example/?u="_s} << u"导入 1 条,跳过 0 条(重复或无效)。"_s;
    QTest::newRow("JSON parses, a taken name and a stored address")
        << u"{\"parses\":[{\"name\":\"甲\",\"url\":\"https://z.example/?u=\"},"
           u"{\"name\":\"乙\",\"url\":\"https://a.example/?u=\"}]}"_s.toUtf8()
        << QStringList{u"甲 (2)=https://z.example/?u="_s} << u"导入 1 条,跳过 1 条(重复或无效)。"_s;
    QTest::newRow("GBK, duplicates and invalid lines")
        << bytes(lorvane::gbk("甲,https://x.example/\r\n乙,ftp://b.example/\r\n丙,https://a.example/?u=\r\n"
                              "丁,https://x.example/\r\n没有地址\r\n甲,https://y.example/\r\n"))
        << QStringList{u"甲 (2)=https://x.example/"_s, u"甲 (3)=https://y.example/"_s}
        << u"导入 2 条,跳过 4 条(重复或无效)。"_s;
}

void LinkExchangeUiTest::import_eachFormAndEncoding_addsNewLinksInOneWriteAndSaysWhat() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, added);
    QFETCH(QString, box);
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(stored)));
    const QString path = dir.data_folder() + u"/../import.txt"_s;
    QVERIFY(write_file(path, content));
    Windows windows(dir);
    int announced = 0;
    QObject::connect(&windows.manager, &lorvane::LinkManagerWindow::linksChanged, [&announced] { ++announced; });
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;

    windows.manager.import_links_from(path);
    QCOMPARE(logged_boxes(recorder), QStringList{info(box)});
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(stored + added)));
    QCOMPARE(announced, 1);
    QStringList names{u"甲"_s};
    for (const QString& line : added) {
        names << line.section(u'=', 0, 0);
    }
    QCOMPARE(items_of(link_selector(windows.main)), names);
    QCOMPARE(windows.manager.list_model().row_count(), static_cast<int>(names.size()));
}

void LinkExchangeUiTest::import_readOnlyDataFile_reportsAndChangesNothing() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(stored)));
    QVERIFY(lorvane::test::make_read_only(dir));
    const QString path = dir.data_folder() + u"/../import.txt"_s;
    QVERIFY(write_file(path, "乙,https://b.example/?u=\n"));
    Windows windows(dir);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.import_links_from(path);
    QCOMPARE(logged_boxes(recorder), QStringList{save_failed_box});
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(stored)));
    QCOMPARE(rows_of(windows.manager.list_model()), QStringList{u"1|甲|https://a.example/?u="_s});
}

void LinkExchangeUiTest::import_unreadableFile_saysSo() {
    DataDir dir;
    QVERIFY(dir.write_data_file(file_of(stored)));
    Windows windows(dir);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.import_links_from(dir.data_folder() + u"/missing.txt"_s);
    QCOMPARE(logged_boxes(recorder), QStringList{info(u"导入失败,无法读取所选文件!"_s)});
    QCOMPARE(bytes(dir.read_data_file()), bytes(file_of(stored)));
}

void LinkExchangeUiTest::export_thenImportIntoAnEmptyList_givesTheSameLinks_data() {
    QTest::addColumn<QString>("file_name");
    QTest::newRow("text") << u"links.txt"_s;
    QTest::newRow("JSON") << u"links.json"_s;
}

void LinkExchangeUiTest::export_thenImportIntoAnEmptyList_givesTheSameLinks() {
    QFETCH(QString, file_name);
    const QStringList links{u"[可选组合链接]"_s, u"甲=https://a.example/?u="_s,
                            u"备用,线路=https://b.example/?a=1,2&u="_s, u"丙=https://c.example/parse/{url_encoded}"_s};
    DataDir from;
    QVERIFY(from.write_data_file(file_of(links)));
    const QString path = from.data_folder() + u"/../"_s + file_name;
    {
        Windows windows(from);
        const MessageBox::Recorder recorder;
        windows.manager.export_links_to(path);
        QCOMPARE(logged_boxes(recorder), QStringList());
    }
    const QByteArray exported = read_file(path);
    if (file_name.endsWith(u".json"_s)) {
        const QJsonArray array = QJsonDocument::fromJson(exported).array();
        QCOMPARE(array.size(), 3);
        QCOMPARE(array[1].toObject()[u"name"_s].toString(), u"备用,线路"_s);
        QCOMPARE(array[1].toObject()[u"url"_s].toString(), u"https://b.example/?a=1,2&u="_s);
    } else {
        QVERIFY2(exported.startsWith(u"甲,https://a.example/?u=\n"_s.toUtf8()), exported.constData());
    }

    DataDir to;
    QVERIFY(to.write_data_file({}));
    Windows windows(to);
    const MessageBox::Recorder recorder;
    ModalAnswerer answerer;
    windows.manager.import_links_from(path);
    QCOMPARE(logged_boxes(recorder), QStringList{info(u"导入 3 条,跳过 0 条(重复或无效)。"_s)});
    QCOMPARE(bytes(to.read_data_file()), bytes(file_of(links)));
}

QTEST_MAIN(LinkExchangeUiTest)
#include "link_exchange_ui_test.moc"
