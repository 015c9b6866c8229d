#pragma once

// The report list with a check box in front of every row, as the link manager and the history
// window show their records. Rows hold GBK texts and convert only the cells that are painted, so
// a history of 100,000 records fills at once.

#include "text/text.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QTableView;

namespace lorvane {

struct CheckListColumn {
    Text title;
    int width = 0; // pixels
};

// Rows first..last of a list, both included.
struct RowRange {
    std::size_t first = 0;
    std::size_t last = 0;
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

    // Written here, where a caller adding a hundred thousand rows sees them whole and inlines them.
    void add_row(std::string_view key) { add_row_part(copied(key)); }
    void add_row(TextSpan key) { add_row_part(part_of_shared(key)); } // a part of the shared text
    void add_cell(std::string_view text) {
        if (next_cell_ < parts_.size()) {
            parts_[next_cell_++] = copied(text);
        }
    }
    void add_cell(TextSpan text) {
        if (next_cell_ < parts_.size()) {
            parts_[next_cell_++] = part_of_shared(text);
        }
    }

    std::size_t size() const { return rows_; }
    std::size_t columns() const { return stride_ - 1; }
    std::string_view key(std::size_t row) const { return text(parts_[row * stride_]); }
    std::string_view cell(std::size_t row, std::size_t column) const;
    // The shared text, and where in it a cell lies when it is a part of it (nullopt for a copy).
    std::string_view shared() const { return shared_; }
    std::optional<TextSpan> shared_span(std::size_t row, std::size_t column) const;
    void set_cell(std::size_t row, std::size_t column, std::string_view text);
    // Adds copies of the rows of `more`, which has as many columns, after these.
    void append(const CheckListRows& more);
    // The same for rows whose parts of the shared text name parts of the text these share (or will):
    // those parts go over as they are.
    void append_sharing_text(const CheckListRows& more);

    // Removes the rows first..last (inclusive), every row whose flag is set, or the rows of the
    // ranges (ascending, apart, within the rows).
    void remove(std::size_t first, std::size_t last);
    void remove(const std::vector<bool>& doomed);
    void remove(const std::vector<RowRange>& ranges);

private:
    // Offset and length in one of the two buffers; 31 bits of length are far more than a data file
    // holds (a file of over 256 MiB is not read).
    struct Part {
        std::uint32_t begin = 0;
        std::uint32_t length : 31 = 0;
        std::uint32_t own : 1 = 1;
    };
    Part copied(std::string_view text);
    static Part part_of_shared(TextSpan span) {
        constexpr std::size_t longest = (std::size_t{1} << 31) - 1;
        Part part;
        if (span.begin <= std::numeric_limits<std::uint32_t>::max() && span.length <= longest) {
            part.begin = static_cast<std::uint32_t>(span.begin);
            part.length = static_cast<std::uint32_t>(span.length);
            part.own = 0;
        }
        return part; // no file that is read holds a part beyond these bounds: shown empty
    }
    std::string_view text(Part part) const;
    void append_rows(const CheckListRows& more, bool same_shared);
    void add_row_part(Part key) {
        parts_.push_back(key);
        next_cell_ = parts_.size();
        for (std::size_t column = 0; column < columns(); ++column) {
            parts_.emplace_back(); // shows empty until it is given
        }
        ++rows_;
    }

    // Every row has all its parts, the cells not given empty: a row's parts begin at row * stride_.
    std::size_t stride_; // parts per row: the key, then the cells
    std::size_t rows_ = 0;
    std::size_t next_cell_ = 0; // the part the next add_cell fills; parts_.size() when the row is full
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

    // Further roles of a cell, such as its colour or a tooltip, that the list's owner decides from the
    // row: asked for every role but the text and the tick. None by default.
    using CellRoles = std::function<QVariant(const CheckListModel& model, int row, int column, int role)>;
    void set_cell_roles(CellRoles roles) { cell_roles_ = std::move(roles); }

    // Replace every row at once; all rows start unticked and show, in their own order or reversed as
    // before (a sorted order, which named the old rows, becomes their own order).
    void set_rows(const std::vector<CheckListRow>& rows);
    void set_rows(CheckListRows rows);
    void clear();
    // Adds `more` (as many columns) after the rows there are. The rows there keep their ticks; the new
    // ones start unticked and show: last in the rows' own order or an order given, first when reversed,
    // and through a filter too.
    void append_rows(const CheckListRows& more);

    // Which rows show, and in which order. Every row index below counts the rows on show, in the order
    // shown; the rows behind them, and their ticks, stay as they were set, so a reversed list costs no
    // copy and a filter that is cleared brings every row back with its tick.
    // All rows in their own order or reversed, or in the order of `table`, which names every row once.
    void show_in_own_order(bool reversed);
    void show_in_order(std::vector<std::uint32_t> table);
    bool reversed() const { return order_ == Order::reversed; }
    // The order last given to show_in_order (kept up to date through removals); empty in the rows' own
    // order or reversed.
    const std::vector<std::uint32_t>& order_table() const { return order_table_; }
    // Only the rows whose flag is set (one per row, in the rows' own order); empty: every row.
    void show_matching(std::vector<std::uint8_t> matching);
    // All rows as they were set, whatever shows, and the index among them of the shown row `row`.
    const CheckListRows& all_rows() const { return rows_; }
    std::size_t index_of(int row) const;

    // The rows on show.
    int row_count() const { return static_cast<int>(shown_count()); }
    // Empty text for a row or column out of range.
    Text cell(int row, int column) const;
    // Changes one cell in place: the row keeps its tick and its place in the selection.
    void set_cell(int row, int column, const Text& text);
    Text key(int row) const;
    // Every row's key, in row order.
    TextList keys() const;

    bool is_ticked(int row) const;
    void set_ticked(int row, bool ticked);
    // Ticks or unticks the rows given at once, with one change signal.
    void set_ticked(const std::vector<int>& rows, bool ticked);
    // Unticks every row, shown or not.
    void untick_all();
    // Rows on show whose check box is ticked, in ascending order.
    std::vector<int> ticked_rows() const;
    // The keys of every ticked row, shown or not (a filter hides rows but keeps their ticks), in the
    // rows' own order; and how many they are.
    TextList ticked_keys() const;
    std::size_t ticked_count() const;
    // Removes the ticked rows whose flag is set; `removed` follows the order of ticked_keys(), as the
    // store's removal reports it. The remaining rows keep their running numbers.
    void remove_ticked_rows(const std::vector<bool>& removed);
    // Removes every row, shown or not, whose flag is set (one per row, in the rows' own order).
    void remove_flagged(const std::vector<bool>& doomed);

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
    enum class Order { own, reversed, table };

    bool valid_row(int row) const { return row >= 0 && row < row_count(); }
    // Without a table of shown rows, every row shows, in its own order or reversed.
    bool tabled() const { return order_ == Order::table || !matching_.empty(); }
    std::size_t shown_count() const { return tabled() ? shown_.size() : rows_.size(); }
    void list_shown_rows();
    void reset_shown_rows();
    void remove_ranges(const std::vector<RowRange>& ranges);

    std::vector<CheckListColumn> columns_;
    CellRoles cell_roles_;
    CheckListRows rows_;
    // One byte per row rather than one bit: a long list's ticked rows are found by a byte search.
    std::vector<std::uint8_t> ticked_;
    Order order_ = Order::own;
    std::vector<std::uint32_t> order_table_; // Order::table: every row, in the order shown
    std::vector<std::uint8_t> matching_;     // one flag per row; empty when no filter is on
    std::vector<std::uint32_t> shown_;       // when tabled(): the rows on show, in the order shown
};

// Shows `model` in `view` as the program's report lists look: no border, a check box in column 0,
// whole rows selected (several at once) and still shown when the list has no focus, grid lines,
// headers that can be clicked but never sort, no editing in place, no row header, the model's
// column widths with left-aligned titles (the user may drag them wider or narrower), the palette's text
// and background colours, rows of one height. A cell whose text is cut shows the whole text as its
// tooltip; another cell, the model's tooltip if it has one.
void setup_check_list(QTableView& view, CheckListModel& model);

// The first selected row (the lowest index), or -1 when no row is selected.
int current_row(const QTableView& view);

} // namespace lorvane
