// The program over hostile data files (see hostile_files.cpp): start-up, the selector, both windows,
// adding a link and recording history. None may crash or hang; each shows what can be read, reports
// what cannot be written, and leaves every line it does not change byte for byte as it was.

#include "hostile_files.h"
#include "line_check.h"
#include "without_file_override.h"

#include "data_dir.h"
#include "window_driving.h"

#include "app/wiring.h"
#include "store/data_file.h"
#include "store/history_record.h"
#include "store/section_keys.h"
#include "text/gbk.h"
#include "ui/history/history_window.h"
#include "ui/kit/check_list.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"
#include "ui/links/add_notice.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {
namespace {

using test::control;
using test::HostileFile;

constexpr int closer_period_ms = 10;

const QString new_link_name = u"hostile-link"_s;
const Text new_link_address = "https://hostile.example/?url=";
const Text history_address = "https://v.example/hostile";

// While it lives: OK in every message box that is really shown, "确定" in every add notice.
class Answerer {
public:
    Answerer() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                }
            }
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* notice = qobject_cast<AddNoticeWindow*>(window); notice != nullptr && notice->isVisible()) {
                    control<QPushButton>(*notice, u"按钮1"_s)->click();
                }
            }
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

// Runs `open` (a click that makes the program open a modal window), does `work` in the window once
// it shows and closes it after; false when it never came up. The boxes and notices `work` brings
// up are answered meanwhile by an Answerer.
template <typename Window>
bool in_modal_window(const std::function<void()>& open, const std::function<void(Window&)>& work) {
    bool started = false;
    bool done = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (window == nullptr || (started && !done)) {
            return;
        }
        if (!started) {
            started = true;
            work(*window);
            done = true;
        }
        window->close();
    });
    closer.start(closer_period_ms);
    open();
    return done;
}

// The number of rows the window showed, or -1 when it never came up.
template <typename Window> int rows_shown(const std::function<void()>& open, int (*rows)(Window&)) {
    int shown = -1;
    in_modal_window<Window>(open, [&](Window& window) { shown = rows(window); });
    return shown;
}

int link_rows(LinkManagerWindow& window) {
    return window.list_model().row_count();
}

int history_rows(HistoryWindow& window) {
    return window.records().row_count();
}

// The clicks that open the two dialogs from the main window.
void click_link_manager_button(MainWindow& main) {
    control<QPushButton>(main, u"组合打开按钮1"_s)->click();
}

void click_history_button(MainWindow& main) {
    auto* toolbar = control<QToolBar>(main, u"工具条_网页"_s);
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(toolbar->actions().value(0)));
    QVERIFY(button != nullptr);
    button->click();
}

QStringList items_of(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    return items;
}

QStringList texts_of(const TextList& list) {
    QStringList texts;
    for (const Text& text : list) {
        texts << to_qstring(text);
    }
    return texts;
}

bool failure_reported(const MessageBox::Recorder& boxes) {
    for (const MessageBox::Record& box : boxes.boxes()) {
        if (to_qstring(box.text).startsWith(u"保存失败"_s)) {
            return true;
        }
    }
    return false;
}

// Puts the hostile file in place; false when the test could not.
bool place(const HostileFile& file, const test::DataDir& dir) {
    switch (file.kind) {
    case HostileFile::Kind::directory:
        return QDir().mkpath(dir.data_file());
    case HostileFile::Kind::unreadable:
        return dir.write_data_file(file.bytes) && QFile::setPermissions(dir.data_file(), {});
    case HostileFile::Kind::bytes:
        break;
    }
    return dir.write_data_file(file.bytes);
}

// The file before and after one write: only whole lines were put in, among them `line`.
void check_only_added(const Text& before, const Text& after, const Text& line) {
    const auto added = test::added_lines(before, after);
    QVERIFY2(added.has_value(), "a line the write did not change was altered");
    QVERIFY2(std::find(added->begin(), added->end(), line) != added->end(), "the written line is missing");
    QVERIFY(added->size() <= 2); // the entry, and its section's header when it was new
}

} // namespace

class HostileFileTest : public QObject {
    Q_OBJECT

private slots:
    void everyStep_hostileFile_endsAndKeepsWhatItDoesNotChange_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < test::hostile_files().size(); ++i) {
            QTest::newRow(test::hostile_files()[i].name) << static_cast<int>(i);
        }
    }

    void everyStep_hostileFile_endsAndKeepsWhatItDoesNotChange() {
        QFETCH(int, index);
        const HostileFile& file = test::hostile_files()[static_cast<std::size_t>(index)];
        const test::DataDir dir;
        QVERIFY(dir.valid());
        QVERIFY(place(file, dir));
        const Services services = dir.services();
        const DataFile& data = services.data;
        const MessageBox::Recorder boxes;
        const Answerer answerer;
        {
            const test::WithoutFileOverride as_anyone(file.kind == HostileFile::Kind::unreadable);

            // Start-up, and the two dialogs opened from the main window as the program opens them.
            MainWindow main(services);
            connect_windows(main, services);
            auto* selector = control<QComboBox>(main, u"组合框1"_s);
            QCOMPARE(items_of(*selector), file.links);
            QCOMPARE(rows_shown<LinkManagerWindow>([&] { click_link_manager_button(main); }, link_rows),
                     static_cast<int>(file.links.size()));
            QCOMPARE(rows_shown<HistoryWindow>([&] { click_history_button(main); }, history_rows), file.history_rows);

            // Adding a link with "连续添加" in the link manager.
            const Text before_link = dir.read_data_file();
            const bool added = in_modal_window<LinkManagerWindow>(
                [&] { click_link_manager_button(main); },
                [](LinkManagerWindow& manager) {
                    control<QLineEdit>(manager, u"编辑框1"_s)->setText(new_link_name);
                    control<QLineEdit>(manager, u"编辑框2"_s)->setText(to_qstring(new_link_address));
                    control<QPushButton>(manager, u"连续添加按钮"_s)->click();
                });
            QVERIFY(added);
            const Text after_link = dir.read_data_file();

            const Text stamp = gbk("2024年1月2日3时4分5秒");
            const bool recorded = record_history(data, stamp, gbk("标题"), history_address);
            const Text after_history = dir.read_data_file();

            QCOMPARE(failure_reported(boxes), !file.writable);
            QCOMPARE(recorded, file.writable);
            if (file.writable) {
                check_only_added(before_link, after_link,
                                 from_qstring(new_link_name) + "=" + new_link_address + "\r\n");
                check_only_added(after_link, after_history, stamp + "=" + gbk("标题") + "|" + history_address + "\r\n");
                QCOMPARE(data.read_entry(link_section(), from_qstring(new_link_name)), new_link_address);
                QCOMPARE(data.read_entry(history_section(), stamp), gbk("标题") + "|" + history_address);
            }
            // The selector shows what can be read now, whether the new link is within it or not.
            QCOMPARE(items_of(*selector), texts_of(list_section_keys(data, section_header(link_section()))));
        }
        // With its access back, the test finds a file that could not be written exactly as it was.
        if (!file.writable) {
            QCOMPARE(dir.read_data_file(), file.bytes);
            QCOMPARE(QFileInfo(dir.data_file()).isDir(), file.kind == HostileFile::Kind::directory);
        }
    }
};

} // namespace lorvane

QTEST_MAIN(lorvane::HostileFileTest)
#include "hostile_file_test.moc"
