#pragma once

// What the link manager's tests share: data files written line by line, the list's rows and the
// message boxes as readable text, the manager's controls found by their names, the main window and
// the manager tied as the program ties them, and a guard that answers whatever modal window a test
// did not expect, so that a fault shows as a failed comparison instead of a test that hangs; and the
// data file's writes counted.

#include "data_dir.h"
#include "data_file_writes.h"
#include "window_driving.h"

#include "text/text.h"
#include "ui/kit/check_list.h"
#include "ui/kit/message_box.h"
#include "ui/kit/services.h"
#include "ui/kit/widget_text.h"
#include "ui/links/add_notice.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <string_view>

namespace lorvane::test {

using namespace Qt::Literals::StringLiterals;

inline QByteArray bytes(const Text& text) {
    return QByteArray::fromStdString(text);
}

// Each row of the list as "number|name|address".
inline QStringList rows_of(const CheckListModel& model) {
    QStringList rows;
    for (int row = 0; row < model.row_count(); ++row) {
        rows << to_qstring(model.cell(row, 0)) + u'|' + to_qstring(model.cell(row, 1)) + u'|' +
                    to_qstring(model.cell(row, 2));
    }
    return rows;
}

inline QStringList texts_of(const TextList& list) {
    QStringList texts;
    for (const Text& text : list) {
        texts << to_qstring(text);
    }
    return texts;
}

inline QStringList items_of(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    return items;
}

// Every box the recorder saw since it was made or last cleared, as "kind: text [title]".
inline QStringList logged_boxes(const MessageBox::Recorder& recorder) {
    QStringList boxes;
    for (const MessageBox::Record& box : recorder.boxes()) {
        const char* kind = box.kind == MessageBox::Kind::information ? "information"
                           : box.kind == MessageBox::Kind::warning   ? "warning"
                                                                     : "question";
        boxes << QString::fromLatin1(kind) + u": "_s + to_qstring(box.text) + u" ["_s + to_qstring(box.title) + u']';
    }
    return boxes;
}

// The manager's controls, by the names the tests hold it to.
inline QLineEdit& name_box(const LinkManagerWindow& manager) {
    return *control<QLineEdit>(manager, u"编辑框1"_s);
}
inline QLineEdit& address_box(const LinkManagerWindow& manager) {
    return *control<QLineEdit>(manager, u"编辑框2"_s);
}
inline QTableView& link_list(const LinkManagerWindow& manager) {
    return *control<QTableView>(manager, u"超级列表框1"_s);
}
inline QPushButton& button(const LinkManagerWindow& manager, const QString& name) {
    return *control<QPushButton>(manager, name);
}

inline constexpr int status_column = 3;

// Each row's 状态 cell.
inline QStringList statuses(const LinkManagerWindow& manager) {
    QStringList texts;
    for (int row = 0; row < manager.list_model().row_count(); ++row) {
        texts << lorvane::to_qstring(manager.list_model().cell(row, status_column));
    }
    return texts;
}

// The entry of the list's context menu with this text.
inline QAction* menu_action(const LinkManagerWindow& manager, const QString& text) {
    for (QAction* action : link_list(manager).actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    qFatal("no menu entry %s", qPrintable(text));
}

// The main window's link selector and the button that asks for the manager.
inline QComboBox& link_selector(const MainWindow& main) {
    return *control<QComboBox>(main, u"组合框1"_s);
}
inline QPushButton& link_manager_button(const MainWindow& main) {
    return *control<QPushButton>(main, u"组合打开按钮1"_s);
}

inline AddNoticeWindow* visible_notice() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* notice = qobject_cast<AddNoticeWindow*>(window); notice != nullptr && notice->isVisible()) {
            return notice;
        }
    }
    return nullptr;
}

// While it lives: presses OK in every message box that is really shown (one that setNextAnswer did
// not answer) and, unless told to leave them, "确定" in every add notice. It counts both, and a
// recorder still sees every box, so nothing it answers goes unseen.
class ModalAnswerer {
public:
    enum class Notices { close, leave };

    explicit ModalAnswerer(Notices notices = Notices::close) : notices_(notices) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(0);
    }

    int shown_boxes() const { return shown_boxes_; }
    int closed_notices() const { return closed_notices_; }

private:
    void answer() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ++shown_boxes_;
                ok->click();
            }
            return;
        }
        if (notices_ == Notices::close) {
            if (AddNoticeWindow* notice = visible_notice()) {
                ++closed_notices_;
                control<QPushButton>(*notice, u"按钮1"_s)->click();
            }
        }
    }

    Notices notices_;
    QTimer timer_;
    int shown_boxes_ = 0;
    int closed_notices_ = 0;
};

// The main window and the manager over it, built on the data file of one program folder as it is,
// and tied as the program ties them: each change the manager announces refreshes the main window's
// selector.
struct Windows {
    explicit Windows(const DataDir& dir) : Windows(dir.services()) {}
    explicit Windows(const Services& services) : main(services), manager(services, main) {
        QObject::connect(&manager, &LinkManagerWindow::linksChanged, &main, &MainWindow::refresh_link_selector);
        manager.set_pasted_text(main.pasted_address());
    }

    MainWindow main;
    LinkManagerWindow manager;
};

// Without its owner-write bit the data file refuses every write, for root too.
inline bool make_read_only(const DataDir& dir) {
    return QFile::setPermissions(dir.data_file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

inline const QString save_failed_box = u"information: 保存失败,请检查Data文件夹下的URL.ini是否可写! [信息：]"_s;

} // namespace lorvane::test
