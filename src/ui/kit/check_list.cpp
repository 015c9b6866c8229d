#include "ui/kit/check_list.h"

#include "ui/kit/look.h"
#include "ui/kit/widget_text.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <climits>

namespace lorvane {

namespace {

// Removing rows range by range keeps the selection of the other rows; past this many separate
// ranges the moves of the row vector cost more than a reset, so the model is rebuilt in one pass.
constexpr std::size_t max_ranges_removed_in_place = 64;

// Space above and below a row's text, on top of the font's height.
constexpr int row_text_padding = 4;

struct RowRange {
    int first;
    int last;
};

// Sorted, distinct, valid rows grouped into runs of neighbours.
std::vector<RowRange> ranges_of(std::vector<int> rows, int row_count) {
    std::erase_if(rows, [row_count](int row) { return row < 0 || row >= row_count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<RowRange> ranges;
    for (const int row : rows) {
        if (!ranges.empty() && ranges.back().last + 1 == row) {
            ranges.back().last = row;
        } else {
            ranges.push_back({row, row});
        }
    }
    return ranges;
}

} // namespace

CheckListRows::Part CheckListRows::copied(std::string_view text) {
    Part part;
    part.begin = static_cast<std::uint32_t>(own_.size());
    part.length = static_cast<std::uint32_t>(text.size());
    own_.append(text);
    return part;
}

CheckListRows::Part CheckListRows::part_of_shared(TextSpan span) {
    constexpr std::size_t longest = (std::size_t{1} << 31) - 1;
    Part part;
    if (span.begin <= UINT32_MAX && span.length <= longest) {
        part.begin = static_cast<std::uint32_t>(span.begin);
        part.length = static_cast<std::uint32_t>(span.length);
        part.own = 0;
    }
    return part; // no file that is read holds a part beyond these bounds: shown empty
}

std::string_view CheckListRows::text(Part part) const {
    // A part that reaches past the end of its text shows what of it lies within: nothing, when it
    // begins past the end.
    const std::string_view whole(part.own != 0 ? own_ : shared_);
    return whole.substr(std::min<std::size_t>(part.begin, whole.size()), part.length);
}

void CheckListRows::start_row() {
    // The cells the row before was not given show empty.
    parts_.resize(size() * stride_);
}

void CheckListRows::add_row(std::string_view key) {
    start_row();
    parts_.push_back(copied(key));
}

void CheckListRows::add_row(TextSpan key) {
    start_row();
    parts_.push_back(part_of_shared(key));
}

void CheckListRows::add_cell(std::string_view text) {
    if (parts_.size() % stride_ != 0) {
        parts_.push_back(copied(text));
    }
}

void CheckListRows::add_cell(TextSpan text) {
    if (parts_.size() % stride_ != 0) {
        parts_.push_back(part_of_shared(text));
    }
}

std::string_view CheckListRows::cell(std::size_t row, std::size_t column) const {
    const std::size_t at = row * stride_ + 1 + column;
    return column < columns() && at < parts_.size() ? text(parts_[at]) : std::string_view();
}

void CheckListRows::set_cell(std::size_t row, std::size_t column, std::string_view text) {
    if (column >= columns()) {
        return;
    }
    const std::size_t at = row * stride_ + 1 + column;
    if (at >= parts_.size()) {
        parts_.resize(at + 1);
    }
    parts_[at] = copied(text);
}

void CheckListRows::remove(std::size_t first, std::size_t last) {
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(first * stride_),
                 parts_.begin() + static_cast<std::ptrdiff_t>(std::min((last + 1) * stride_, parts_.size())));
}

void CheckListRows::remove(const std::vector<bool>& doomed) {
    std::size_t kept = 0;
    for (std::size_t row = 0; row * stride_ < parts_.size(); ++row) {
        if (row < doomed.size() && doomed[row]) {
            continue;
        }
        const std::size_t from = row * stride_;
        const std::size_t count = std::min(stride_, parts_.size() - from);
        std::copy_n(parts_.begin() + static_cast<std::ptrdiff_t>(from), count,
                    parts_.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += count;
    }
    parts_.resize(kept);
}

CheckListModel::CheckListModel(std::vector<CheckListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), rows_(columns_.size()) {}

void CheckListModel::set_rows(const std::vector<CheckListRow>& rows) {
    CheckListRows kept(columns_.size());
    for (const CheckListRow& row : rows) {
        kept.add_row(std::string_view(row.key));
        for (const Text& cell : row.cells) {
            kept.add_cell(std::string_view(cell));
        }
    }
    set_rows(std::move(kept));
}

void CheckListModel::set_rows(CheckListRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    ticked_.assign(rows_.size(), false);
    endResetModel();
}

void CheckListModel::clear() {
    set_rows(CheckListRows(columns_.size()));
}

Text CheckListModel::cell(int row, int column) const {
    if (!valid_row(row) || column < 0) {
        return {};
    }
    return Text(rows_.cell(static_cast<std::size_t>(row), static_cast<std::size_t>(column)));
}

void CheckListModel::set_cell(int row, int column, const Text& text) {
    if (!valid_row(row) || column < 0 || column >= static_cast<int>(columns_.size())) {
        return;
    }
    rows_.set_cell(static_cast<std::size_t>(row), static_cast<std::size_t>(column), text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

Text CheckListModel::key(int row) const {
    return valid_row(row) ? Text(rows_.key(static_cast<std::size_t>(row))) : Text{};
}

TextList CheckListModel::keys() const {
    TextList keys;
    keys.reserve(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        keys.emplace_back(rows_.key(row));
    }
    return keys;
}

bool CheckListModel::is_ticked(int row) const {
    return valid_row(row) && ticked_[static_cast<std::size_t>(row)];
}

void CheckListModel::set_ticked(int row, bool ticked) {
    if (!valid_row(row) || ticked_[static_cast<std::size_t>(row)] == ticked) {
        return;
    }
    ticked_[static_cast<std::size_t>(row)] = ticked;
    const QModelIndex box = index(row, 0);
    emit dataChanged(box, box, {Qt::CheckStateRole});
}

std::vector<int> CheckListModel::ticked_rows() const {
    std::vector<int> ticked;
    for (int row = 0; row < row_count(); ++row) {
        if (ticked_[static_cast<std::size_t>(row)]) {
            ticked.push_back(row);
        }
    }
    return ticked;
}

TextList CheckListModel::ticked_keys() const {
    TextList keys;
    for (const int row : ticked_rows()) {
        keys.emplace_back(rows_.key(static_cast<std::size_t>(row)));
    }
    return keys;
}

void CheckListModel::remove_ticked_rows(const std::vector<bool>& removed) {
    const std::vector<int> ticked = ticked_rows();
    std::vector<int> rows;
    for (std::size_t i = 0; i < ticked.size() && i < removed.size(); ++i) {
        if (removed[i]) {
            rows.push_back(ticked[i]);
        }
    }
    remove_rows(std::move(rows));
}

void CheckListModel::remove_rows(std::vector<int> rows) {
    const std::vector<RowRange> ranges = ranges_of(std::move(rows), row_count());
    if (ranges.size() <= max_ranges_removed_in_place) {
        // From the last range backwards, so the indices of the ranges still to go stay valid.
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            beginRemoveRows({}, range->first, range->last);
            rows_.remove(static_cast<std::size_t>(range->first), static_cast<std::size_t>(range->last));
            ticked_.erase(ticked_.begin() + range->first, ticked_.begin() + range->last + 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    std::vector<bool> doomed(rows_.size(), false);
    for (const RowRange& range : ranges) {
        std::fill(doomed.begin() + range.first, doomed.begin() + range.last + 1, true);
    }
    rows_.remove(doomed);
    std::size_t row = 0;
    std::erase_if(ticked_, [&](bool) { return doomed[row++]; });
    endResetModel();
}

int CheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : row_count();
}

int CheckListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !valid_row(index.row())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return to_qstring(rows_.cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column())));
    }
    if (role == Qt::CheckStateRole && index.column() == 0) {
        return is_ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    }
    return {};
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || !valid_row(index.row())) {
        return false;
    }
    set_ticked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant CheckListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size())) {
        return {};
    }
    return to_qstring(columns_[static_cast<std::size_t>(section)].title);
}

void setup_check_list(QTableView& view, CheckListModel& model) {
    view.setModel(&model);
    view.setFrameShape(QFrame::NoFrame);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setShowGrid(true);
    view.setSortingEnabled(false);
    view.setWordWrap(false);
    view.setCornerButtonEnabled(false);

    QHeaderView* header = view.horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    for (std::size_t column = 0; column < model.columns().size(); ++column) {
        header->resizeSection(static_cast<int>(column), model.columns()[column].width);
    }

    // One height for every row, so a long list is laid out without measuring its rows.
    QHeaderView* rows = view.verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(view.fontMetrics().height() + row_text_padding);

    // The list's background and text are the palette's, dark or light; only the selection stays as
    // visible when the list loses the focus.
    follow_palette(view, [](const QPalette& natural, QPalette& own) {
        for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
            own.setColor(QPalette::Inactive, role, natural.color(QPalette::Active, role));
        }
    });
}

int current_row(const QTableView& view) {
    const QItemSelectionModel* selection = view.selectionModel();
    if (selection == nullptr) {
        return -1;
    }
    int first = INT_MAX;
    for (const QItemSelectionRange& range : selection->selection()) {
        first = std::min(first, range.top());
    }
    return first == INT_MAX ? -1 : first;
}

} // namespace lorvane
