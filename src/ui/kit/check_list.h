#pragma once

// The report list with a check box in front of every row, as the link manager and the history
// window show their records. Rows hold GBK texts and convert only the cells that are painted, so
// a history of 100,000 records fills at once.

#include "text/text.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class QTableView;

namespace lorvane {

struct CheckListColumn {
    Text title;
    int width = 0; // pixels
};

struct CheckListRow {
    Text key;       // the data-file key the row was built from
    TextList cells; // one text per column; missing cells show empty
};

// Rows for a CheckListModel: a key and a text per column each, kept in two buffers rather than a
// string per cell, so that 100,000 history records cost little more than their own bytes. A text is
// either a part of a shared text handed over whole (the data file as it was read) or a copy in the
// rows' own buffer. Rows are added one after the other: add_row, then its cells in column order;
// missing cells show empty.
class CheckListRows {
public:
    explicit CheckListRows(std::size_t columns = 0) : stride_(columns + 1) {}

    // The text whose parts add_row(TextSpan) and add_cell(TextSpan) name, given before or after them
    // (after, when the text is still being read from while the rows are built); of a part that reaches
    // past its end, only what lies within shows.
    void share(Text text) { shared_ = std::move(text); }

    // Room for `rows` rows of the rows' own, so that adding them moves nothing.
    void reserve(std::size_t rows) { parts_.reserve(rows * stride_); }

    void add_row(std::string_view key); // copied
    void add_row(TextSpan key);         // a part of the shared text
    void add_cell(std::string_view text);
    void add_cell(TextSpan text);

    std::size_t size() const { return (parts_.size() + stride_ - 1) / stride_; }
    std::size_t columns() const { return stride_ - 1; }
    std::string_view key(std::size_t row) const { return text(parts_[row * stride_]); }
    std::string_view cell(std::size_t row, std::size_t column) const;
    void set_cell(std::size_t row, std::size_t column, std::string_view text);

    // Removes the rows first..last (inclusive), or every row whose flag is set.
    void remove(std::size_t first, std::size_t last);
    void remove(const std::vector<bool>& doomed);

private:
    // Offset and length in one of the two buffers; 31 bits of length are far more than a data file
    // holds (a file of over 256 MiB is not read).
    struct Part {
        std::uint32_t begin = 0;
        std::uint32_t length : 31 = 0;
        std::uint32_t own : 1 = 1;
    };
    Part copied(std::string_view text);
    Part part_of_shared(TextSpan span);
    std::string_view text(Part part) const;
    void start_row();

    std::size_t stride_; // parts per row: the key, then the cells
    Text shared_;
    Text own_;
    std::vector<Part> parts_;
};

class CheckListModel : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckListModel)

public:
    explicit CheckListModel(std::vector<CheckListColumn> columns, QObject* parent = nullptr);

    const std::vector<CheckListColumn>& columns() const { return columns_; }

    // Replace every row at once; all rows start unticked.
    void set_rows(const std::vector<CheckListRow>& rows);
    void set_rows(CheckListRows rows);
    void clear();

    int row_count() const { return static_cast<int>(rows_.size()); }
    // Empty text for a row or column out of range.
    Text cell(int row, int column) const;
    // Changes one cell in place: the row keeps its tick and its place in the selection.
    void set_cell(int row, int column, const Text& text);
    Text key(int row) const;
    // Every row's key, in row order.
    TextList keys() const;

    bool is_ticked(int row) const;
    void set_ticked(int row, bool ticked);
    // Rows whose check box is ticked, in ascending order.
    std::vector<int> ticked_rows() const;
    // The keys of the ticked rows, in the same order.
    TextList ticked_keys() const;
    // Removes the ticked rows whose flag is set; `removed` follows the order of ticked_keys(), as the
    // store's removal reports it. The remaining rows keep their running numbers.
    void remove_ticked_rows(const std::vector<bool>& removed);

    // Removes the rows at these 0-based indices (given in any order; invalid ones are ignored). The
    // remaining rows keep their texts, so their running numbers stay as they were.
    void remove_rows(std::vector<int> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool valid_row(int row) const { return row >= 0 && row < row_count(); }

    std::vector<CheckListColumn> columns_;
    CheckListRows rows_;
    std::vector<bool> ticked_;
};

// Shows `model` in `view` as the program's report lists look: no border, a check box in column 0,
// whole rows selected (several at once) and still shown when the list has no focus, grid lines,
// headers that can be clicked but never sort, no editing in place, no row header, the model's
// fixed column widths with left-aligned titles, the palette's text and background colours, rows of
// one height.
void setup_check_list(QTableView& view, CheckListModel& model);

// The first selected row (the lowest index), or -1 when no row is selected.
int current_row(const QTableView& view);

} // namespace lorvane
