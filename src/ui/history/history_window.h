#pragma once

// The history window "浏览历史记录": the records that combine-and-open left in "历史记录", one row
// each, with the buttons that hand a record's address on (addressChosen) and remove ticked or all
// records. Each control's object name is the name the program has always given it
// (历史记录超级列表框, 使用选中项按钮, ...).

#include "text/text.h"
#include "ui/kit/check_list.h"
#include "ui/kit/services.h"

#include <QDialog>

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

    // The rows on show, with their keys and tick marks.
    CheckListModel& records() const { return *model_; }

    // The keys of "历史记录" as the window last listed them, less those removed since.
    TextList listed_keys() const;

signals:
    // The user chose a record: its address, as it was stored ("%7C" included: a browser reads it as
    // "|").
    void addressChosen(const QString& address);

private:
    void set_up_controls();

    const Services services_;

    QTableView* const record_list;
    QPushButton* const use_button;
    QPushButton* const remove_ticked_button;
    QPushButton* const remove_all_button;
    CheckListModel* const model_;
};

} // namespace lorvane
