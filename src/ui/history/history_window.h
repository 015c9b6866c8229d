#pragma once

// The history window "浏览历史记录": the records that combine-and-open left in "历史记录", one row
// each, newest first, with the buttons that hand a record's address on (addressChosen) and remove
// ticked or all records, a search field over the rows, sorting by a click on a column's header, and a
// context menu for ticking and clean-up. Each control's object name is the name the program has always
// given it (历史记录超级列表框, 使用选中项按钮, ...); the new ones are named the same way.

#include "text/text.h"
#include "ui/kit/check_list.h"
#include "ui/kit/services.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace lorvane {

class CheckListModel;
class DataSnapshot;

// The list's columns: the running number, the browse date, the page title and the page address.
inline constexpr std::size_t history_column_count = 4;

// The rows of the history list from one read of the data file: each record's running number, browse
// date (its key), title and address, as the history window shows them. The rows keep the file's
// bytes and name parts of them, so a long history is held once. No rows when the file has no
// "[历史记录]" header with an "=" after it.
CheckListRows history_rows(DataSnapshot data);

class HistoryWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryWindow)

public:
    // Builds the controls and runs prepare_history_window(), so the list is filled before the window
    // is shown. The window is a dialog of `owner`.
    HistoryWindow(Services services, QWidget& owner);
    ~HistoryWindow() override;

    // The creation handler: lists the history when the file has a "[历史记录]" header with an "="
    // after it; otherwise the list stays empty.
    void prepare_history_window();

    // "使用选中项": the first selected row's address is handed on (addressChosen) and the window
    // closes once the handler has returned. No selected row, or an empty address, gets a hint.
    void use_selected_record();

    // "删除勾选项": after the warning, the ticked rows' records leave the file in one write and their
    // rows leave the list. A row whose key the file cannot delete stays.
    void remove_ticked_records();

    // "全部删除": after the warning, the whole history section leaves the file and every row the list.
    void remove_all_records();

    // The search field's text changed: only the rows whose date, title or address hold every typed word
    // show, in the order chosen; the count under the field follows. The rows in memory are searched,
    // never the file.
    void filter_records();

    // Orders the rows by `column` (0: the running number, which is the file's order), `descending` or
    // not; the filter stays. A click on a header asks for it, a second click on the same header
    // reverses.
    void sort_records(int column, bool descending);

    // Space on the list: ticks every selected row, or unticks them all when all of them are ticked.
    void tick_selected_rows();
    // "勾选全部显示项" and "取消全部勾选".
    void tick_shown_rows();
    void untick_all_rows();

    // "删除此条之前的全部记录": after a question that says how many, every record older than the
    // highlighted one (before it in the file, shown or not) leaves the file in one write.
    void remove_records_before_current();

    // "导出历史记录...": asks for a file and writes the rows on show there (export_shown_records).
    void choose_export_file();
    // The rows on show, in the order shown, as CSV in UTF-8 with a BOM: 序号, 浏览日期, 网页标题, 页面地址.
    // True when the file was written.
    bool export_shown_records(const QString& path);

    // The rows on show, with their keys and tick marks.
    CheckListModel& records() const { return *model_; }

    // The keys of "历史记录" as the window last listed them, less those removed since.
    TextList listed_keys() const;

signals:
    // The user chose a record: its address, as it was stored ("%7C" included: a browser reads it as
    // "|").
    void addressChosen(const QString& address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_up_controls();
    void set_up_search();
    void set_up_context_menu();
    void show_count();

    const Services services_;

    QLineEdit* const search_field;
    QLabel* const count_label;
    QTableView* const record_list;
    QPushButton* const use_button;
    QPushButton* const remove_ticked_button;
    QPushButton* const remove_all_button;
    QAction* const tick_shown_action;
    QAction* const untick_all_action;
    QAction* const remove_before_action;
    QAction* const export_action;
    CheckListModel* const model_;
    int sort_column_ = 0;
    bool sort_descending_ = true; // newest first
};

} // namespace lorvane
