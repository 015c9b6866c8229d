// The history window as a window: its controls at their places, the list's columns, and the modal
// run from the main window.

#include "ui/history/history_window.h"

#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/look.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// The window was drawn as 665 x 436 pixels with a Windows frame. Here the window manager adds its own
// frame, so the client area is chosen to hold the 660-pixel list and the buttons below it with an
// 8-pixel margin under them.
constexpr QSize client_size{660, 408};

// The search field and the count beside it stand above the list, which gives up their height; the
// buttons keep their places.
constexpr QRect search_field_place{4, 4, 520, 24};
constexpr QRect count_label_place{532, 4, 124, 24};
constexpr QRect record_list_place{0, 32, 660, 328};
constexpr QRect use_button_place{96, 368, 80, 32};
constexpr QRect remove_ticked_button_place{288, 368, 80, 32};
constexpr QRect remove_all_button_place{472, 368, 80, 32};

// Each column holds its longest usual content: a six-digit number beside the check box, a full date
// and time ("2026年12月12日19时18分59秒"); the title and the address share the rest, and a cut one shows
// itself whole as a tooltip. The user may drag any column wider. The date has room beyond its width
// here: Windows lays the same face out a few pixels wider (170 pixels where Linux takes fewer).
constexpr int number_width = 72;
constexpr int date_width = 184;
constexpr int title_width = 222;
constexpr int address_width = 166; // with the vertical scroll bar, no sideways scrolling

std::vector<CheckListColumn> history_columns() {
    return {{gbk("序号"), number_width},
            {gbk("浏览日期"), date_width},
            {gbk("网页标题"), title_width},
            {gbk("页面地址"), address_width}};
}

} // namespace

HistoryWindow::HistoryWindow(Services services, QWidget& owner)
    : QDialog(&owner), services_(std::move(services)), search_field(new QLineEdit(this)),
      count_label(new QLabel(this)), record_list(new QTableView(this)), use_button(new QPushButton(this)),
      remove_ticked_button(new QPushButton(this)), remove_all_button(new QPushButton(this)),
      tick_shown_action(new QAction(record_list)), untick_all_action(new QAction(record_list)),
      remove_before_action(new QAction(record_list)), export_action(new QAction(record_list)),
      model_(new CheckListModel(history_columns(), this)) {
    setWindowTitle(u"浏览历史记录"_s);
    set_up_dialog_frame(*this, client_size,
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    set_up_controls();
    // Newest first: the rows of the file in reverse, set before there are any.
    model_->show_in_own_order(sort_descending_);

    prepare_history_window();
}

HistoryWindow::~HistoryWindow() = default;

TextList HistoryWindow::listed_keys() const {
    return model_->keys();
}

void HistoryWindow::set_up_controls() {
    record_list->setObjectName(u"历史记录超级列表框"_s);
    record_list->setGeometry(record_list_place);
    setup_check_list(*record_list, *model_);
    // Tab leaves the list for the buttons instead of stepping through its cells.
    record_list->setTabKeyNavigation(false);

    place_button(*use_button, u"使用选中项按钮", use_button_place, u"使用选中项");
    place_button(*remove_ticked_button, u"删除勾选项按钮", remove_ticked_button_place, u"删除勾选项");
    place_button(*remove_all_button, u"全部删除按钮", remove_all_button_place, u"全部删除");
    connect(use_button, &QPushButton::clicked, this, &HistoryWindow::use_selected_record);
    connect(remove_ticked_button, &QPushButton::clicked, this, &HistoryWindow::remove_ticked_records);
    connect(remove_all_button, &QPushButton::clicked, this, &HistoryWindow::remove_all_records);

    // A double-click on a row uses it; one on its check box only ticks it.
    connect(record_list, &QTableView::doubleClicked, this, &HistoryWindow::use_selected_record);
    record_list->installEventFilter(this);
    set_up_search();
    set_up_context_menu();

    setTabOrder(search_field, record_list);
    setTabOrder(record_list, use_button);
    setTabOrder(use_button, remove_ticked_button);
    setTabOrder(remove_ticked_button, remove_all_button);
}

void HistoryWindow::set_up_search() {
    search_field->setObjectName(u"历史记录搜索框"_s);
    search_field->setGeometry(search_field_place);
    search_field->setPlaceholderText(u"搜索标题、地址或日期"_s);
    search_field->setClearButtonEnabled(true);
    search_field->installEventFilter(this);
    connect(search_field, &QLineEdit::textChanged, this, &HistoryWindow::filter_records);
    count_label->setObjectName(u"历史记录条数标签"_s);
    count_label->setGeometry(count_label_place);
    count_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Removals change the count as well as the filter does.
    connect(model_, &QAbstractItemModel::modelReset, this, &HistoryWindow::show_count);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &HistoryWindow::show_count);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        search_field->setFocus(Qt::ShortcutFocusReason);
        search_field->selectAll();
    });

    // The list opens newest first: the running number's column, descending. A click on a header sorts
    // by its column, the next click on it reverses.
    QHeaderView* header = record_list->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sort_column_, sort_descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { sort_records(column, order == Qt::DescendingOrder); });
}

void HistoryWindow::set_up_context_menu() {
    const auto set_up = [this](QAction* action, const QString& text, void (HistoryWindow::*handler)()) {
        action->setText(text);
        connect(action, &QAction::triggered, this, handler);
        record_list->addAction(action);
    };
    set_up(tick_shown_action, u"勾选全部显示项"_s, &HistoryWindow::tick_shown_rows);
    set_up(untick_all_action, u"取消全部勾选"_s, &HistoryWindow::untick_all_rows);
    auto* line = new QAction(record_list);
    line->setSeparator(true);
    record_list->addAction(line);
    set_up(remove_before_action, u"删除此条之前的全部记录"_s, &HistoryWindow::remove_records_before_current);
    set_up(export_action, u"导出历史记录..."_s, &HistoryWindow::choose_export_file);
    record_list->setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (key.modifiers() != Qt::NoModifier) {
        return false;
    }
    // Esc clears a search first; in an empty field it closes the window, as everywhere else. The
    // window's Esc is a shortcut, so the field claims the key before the shortcut sees it.
    if (watched == search_field && key.key() == Qt::Key_Escape && !search_field->text().isEmpty()) {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
        } else {
            search_field->clear();
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    if (watched == record_list && key.key() == Qt::Key_Space) {
        tick_selected_rows();
        return true;
    }
    return false;
}

void HistoryWindow::show_count() {
    const QString count = QString::number(model_->row_count());
    count_label->setText(search_field->text().trimmed().isEmpty() ? u"共 "_s + count + u" 条"_s
                                                                  : u"找到 "_s + count + u" 条"_s);
}

} // namespace lorvane
