#include "ui/kit/check_list.h"

#include "ui/kit/look.h"
#include "ui/kit/widget_text.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <climits>

namespace lorvane {

namespace {

// Removing rows range by range keeps the selection of the other rows; past this many separate
// ranges the moves of the row vector cost more than a reset, so the model is rebuilt in one pass.
constexpr std::size_t max_ranges_removed_in_place = 64;

// Space above and below a row's text, on top of the font's height.
constexpr int row_text_padding = 4;

// Adds `row`, which comes after every row of `ranges`, to their last range or to a new one.
void add_row_to_ranges(std::vector<RowRange>& ranges, std::size_t row) {
    if (!ranges.empty() && ranges.back().last + 1 == row) {
        ranges.back().last = row;
    } else {
        ranges.push_back({row, row});
    }
}

// The rows among the first `count` whose flag is set, grouped into runs of neighbours.
std::vector<RowRange> ranges_of(const std::vector<bool>& flags, std::size_t count) {
    std::vector<RowRange> ranges;
    for (std::size_t row = 0; row < std::min(flags.size(), count); ++row) {
        if (flags[row]) {
            add_row_to_ranges(ranges, row);
        }
    }
    return ranges;
}

// Removes the rows of `ranges` (ascending, apart) from `items`, `per_row` items a row: the kept rows
// move up a run of neighbours at a time.
template <typename Item>
void remove_row_ranges(std::vector<Item>& items, const std::vector<RowRange>& ranges, std::size_t per_row) {
    if (ranges.empty()) {
        return;
    }
    const auto at_row = [&items, per_row](std::size_t row) {
        return items.begin() + static_cast<std::ptrdiff_t>(std::min(row * per_row, items.size()));
    };
    auto kept = at_row(ranges.front().first);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto run_end = i + 1 < ranges.size() ? at_row(ranges[i + 1].first) : items.end();
        kept = std::copy(at_row(ranges[i].last + 1), run_end, kept);
    }
    items.erase(kept, items.end());
}

} // namespace

CheckListRows::Part CheckListRows::copied(std::string_view text) {
    Part part;
    part.begin = static_cast<std::uint32_t>(own_.size());
    part.length = static_cast<std::uint32_t>(text.size());
    own_.append(text);
    return part;
}

std::string_view CheckListRows::text(Part part) const {
    // A part that reaches past the end of its text shows what of it lies within: nothing, when it
    // begins past the end.
    const std::string_view whole(part.own != 0 ? own_ : shared_);
    return whole.substr(std::min<std::size_t>(part.begin, whole.size()), part.length);
}

std::string_view CheckListRows::cell(std::size_t row, std::size_t column) const {
    return column < columns() && row < rows_ ? text(parts_[row * stride_ + 1 + column]) : std::string_view();
}

std::optional<TextSpan> CheckListRows::shared_span(std::size_t row, std::size_t column) const {
    if (column >= columns() || row >= rows_) {
        return std::nullopt;
    }
    const Part part = parts_[row * stride_ + 1 + column];
    if (part.own != 0 || part.begin > shared_.size() || part.length > shared_.size() - part.begin) {
        return std::nullopt;
    }
    return TextSpan{part.begin, part.length};
}

void CheckListRows::set_cell(std::size_t row, std::size_t column, std::string_view text) {
    if (column < columns() && row < rows_) {
        parts_[row * stride_ + 1 + column] = copied(text);
    }
}

void CheckListRows::append(const CheckListRows& more) {
    append_rows(more, false);
}

void CheckListRows::append_sharing_text(const CheckListRows& more) {
    append_rows(more, true);
}

void CheckListRows::append_rows(const CheckListRows& more, bool same_shared) {
    if (more.columns() != columns()) {
        return;
    }
    // Their own texts go over in one piece; a part of their shared text becomes a copy here, unless
    // both share the same text.
    const std::size_t base = own_.size();
    own_.append(more.own_);
    parts_.reserve(parts_.size() + more.parts_.size());
    for (Part part : more.parts_) {
        if (part.own != 0) {
            part.begin = static_cast<std::uint32_t>(base + part.begin);
        } else if (!same_shared) {
            part = copied(more.text(part));
        }
        parts_.push_back(part);
    }
    rows_ += more.rows_;
    next_cell_ = parts_.size();
}

void CheckListRows::remove(std::size_t first, std::size_t last) {
    if (first < rows_ && first <= last) {
        remove(std::vector<RowRange>{{first, std::min(last, rows_ - 1)}});
    }
}

void CheckListRows::remove(const std::vector<bool>& doomed) {
    remove(ranges_of(doomed, rows_));
}

void CheckListRows::remove(const std::vector<RowRange>& ranges) {
    remove_row_ranges(parts_, ranges, stride_);
    rows_ = parts_.size() / stride_;
    next_cell_ = parts_.size();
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
    ticked_.assign(rows_.size(), 0);
    if (order_ == Order::table) {
        order_ = Order::own;
    }
    order_table_.clear();
    matching_.clear();
    shown_.clear();
    endResetModel();
}

void CheckListModel::append_rows(const CheckListRows& more) {
    if (more.size() == 0 || more.columns() != columns_.size()) {
        return;
    }
    const std::size_t before = rows_.size();
    const bool inserted_at_end = !tabled() && order_ == Order::own;
    if (inserted_at_end) {
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(before + more.size() - 1));
    } else {
        beginResetModel();
    }
    rows_.append(more);
    ticked_.resize(rows_.size(), 0);
    if (order_ == Order::table) {
        for (std::size_t row = before; row < rows_.size(); ++row) {
            order_table_.push_back(static_cast<std::uint32_t>(row));
        }
    }
    if (!matching_.empty()) {
        matching_.resize(rows_.size(), 1);
    }
    if (inserted_at_end) {
        endInsertRows();
    } else {
        list_shown_rows();
        endResetModel();
    }
}

void CheckListModel::show_in_own_order(bool reversed) {
    order_ = reversed ? Order::reversed : Order::own;
    order_table_.clear();
    reset_shown_rows();
}

void CheckListModel::show_in_order(std::vector<std::uint32_t> table) {
    if (table.size() != rows_.size()) {
        return; // a table of other rows: nothing it names can be trusted
    }
    order_ = Order::table;
    order_table_ = std::move(table);
    reset_shown_rows();
}

void CheckListModel::show_matching(std::vector<std::uint8_t> matching) {
    matching_ = matching.size() == rows_.size() ? std::move(matching) : std::vector<std::uint8_t>{};
    reset_shown_rows();
}

std::size_t CheckListModel::index_of(int row) const {
    const auto shown = static_cast<std::size_t>(row);
    if (tabled()) {
        return shown_[shown];
    }
    return order_ == Order::reversed ? rows_.size() - 1 - shown : shown;
}

// The table of shown rows, from the order and the filter.
void CheckListModel::list_shown_rows() {
    shown_.clear();
    if (!tabled()) {
        return;
    }
    const std::size_t count = rows_.size();
    const auto matches = [this](std::size_t row) { return matching_.empty() || matching_[row] != 0; };
    shown_.reserve(matching_.empty() ? count
                                     : static_cast<std::size_t>(std::count(matching_.begin(), matching_.end(), 1)));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t row = order_ == Order::table      ? order_table_[i]
                                : order_ == Order::reversed ? count - 1 - i
                                                            : i;
        if (matches(row)) {
            shown_.push_back(static_cast<std::uint32_t>(row));
        }
    }
}

void CheckListModel::reset_shown_rows() {
    beginResetModel();
    list_shown_rows();
    endResetModel();
}

void CheckListModel::clear() {
    set_rows(CheckListRows(columns_.size()));
}

Text CheckListModel::cell(int row, int column) const {
    if (!valid_row(row) || column < 0) {
        return {};
    }
    return Text(rows_.cell(index_of(row), static_cast<std::size_t>(column)));
}

void CheckListModel::set_cell(int row, int column, const Text& text) {
    if (!valid_row(row) || column < 0 || column >= static_cast<int>(columns_.size())) {
        return;
    }
    rows_.set_cell(index_of(row), static_cast<std::size_t>(column), text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

Text CheckListModel::key(int row) const {
    return valid_row(row) ? Text(rows_.key(index_of(row))) : Text{};
}

TextList CheckListModel::keys() const {
    TextList keys;
    keys.reserve(shown_count());
    for (int row = 0; row < row_count(); ++row) {
        keys.emplace_back(rows_.key(index_of(row)));
    }
    return keys;
}

bool CheckListModel::is_ticked(int row) const {
    return valid_row(row) && ticked_[index_of(row)] != 0;
}

void CheckListModel::set_ticked(int row, bool ticked) {
    set_ticked(std::vector<int>{row}, ticked);
}

void CheckListModel::set_ticked(const std::vector<int>& rows, bool ticked) {
    int first = INT_MAX;
    int last = -1;
    for (const int row : rows) {
        if (!valid_row(row) || (ticked_[index_of(row)] != 0) == ticked) {
            continue;
        }
        ticked_[index_of(row)] = ticked ? 1 : 0;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= 0) {
        emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
    }
}

void CheckListModel::untick_all() {
    std::fill(ticked_.begin(), ticked_.end(), 0);
    if (row_count() > 0) {
        emit dataChanged(index(0, 0), index(row_count() - 1, 0), {Qt::CheckStateRole});
    }
}

namespace {

// Indices of the bytes that are 1, in ascending order: a byte search, as a long list holds few.
std::vector<std::size_t> set_flags(const std::vector<std::uint8_t>& flags) {
    std::vector<std::size_t> set;
    for (auto at = std::find(flags.begin(), flags.end(), 1); at != flags.end();
         at = std::find(at + 1, flags.end(), 1)) {
        set.push_back(static_cast<std::size_t>(at - flags.begin()));
    }
    return set;
}

} // namespace

std::vector<int> CheckListModel::ticked_rows() const {
    std::vector<int> ticked;
    if (!tabled() && order_ == Order::own) {
        for (const std::size_t row : set_flags(ticked_)) {
            ticked.push_back(static_cast<int>(row));
        }
        return ticked;
    }
    for (int row = 0; row < row_count(); ++row) {
        if (ticked_[index_of(row)] != 0) {
            ticked.push_back(row);
        }
    }
    return ticked;
}

TextList CheckListModel::ticked_keys() const {
    TextList keys;
    for (const std::size_t row : set_flags(ticked_)) {
        keys.emplace_back(rows_.key(row));
    }
    return keys;
}

std::size_t CheckListModel::ticked_count() const {
    return static_cast<std::size_t>(std::count(ticked_.begin(), ticked_.end(), 1));
}

void CheckListModel::remove_ticked_rows(const std::vector<bool>& removed) {
    const std::vector<std::size_t> ticked = set_flags(ticked_);
    std::vector<bool> doomed(rows_.size(), false);
    for (std::size_t i = 0; i < ticked.size() && i < removed.size(); ++i) {
        doomed[ticked[i]] = removed[i];
    }
    remove_flagged(doomed);
}

void CheckListModel::remove_rows(std::vector<int> rows) {
    std::vector<bool> doomed(rows_.size(), false);
    for (const int row : rows) {
        if (valid_row(row)) {
            doomed[index_of(row)] = true;
        }
    }
    remove_flagged(doomed);
}

void CheckListModel::remove_flagged(const std::vector<bool>& doomed) {
    remove_ranges(ranges_of(doomed, rows_.size()));
}

void CheckListModel::remove_ranges(const std::vector<RowRange>& ranges) {
    if (ranges.empty()) {
        return;
    }
    if (!tabled() && ranges.size() <= max_ranges_removed_in_place) {
        // From the last range backwards, so the indices of the ranges still to go stay valid; reversed,
        // the rows after a range show before it, so its place on show is counted from the end.
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            const std::size_t last_row = rows_.size() - 1;
            const bool reversed = order_ == Order::reversed;
            const auto first_shown = static_cast<int>(reversed ? last_row - range->last : range->first);
            const auto last_shown = static_cast<int>(reversed ? last_row - range->first : range->last);
            beginRemoveRows({}, first_shown, last_shown);
            rows_.remove(range->first, range->last);
            remove_row_ranges(ticked_, {*range}, 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    if (order_ == Order::table) {
        // The order keeps the rows that stay, each renumbered by the rows removed before it.
        std::vector<std::uint32_t> removed_before(rows_.size() + 1, 0);
        std::vector<std::uint8_t> gone(rows_.size(), 0);
        for (const RowRange& range : ranges) {
            std::fill(gone.begin() + static_cast<std::ptrdiff_t>(range.first),
                      gone.begin() + static_cast<std::ptrdiff_t>(range.last + 1), 1);
        }
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            removed_before[row + 1] = removed_before[row] + gone[row];
        }
        std::erase_if(order_table_, [&gone](std::uint32_t row) { return gone[row] != 0; });
        for (std::uint32_t& row : order_table_) {
            row -= removed_before[row];
        }
    }
    rows_.remove(ranges);
    remove_row_ranges(ticked_, ranges, 1);
    if (!matching_.empty()) {
        remove_row_ranges(matching_, ranges, 1);
    }
    list_shown_rows();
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
        return to_qstring(rows_.cell(index_of(index.row()), static_cast<std::size_t>(index.column())));
    }
    if (role == Qt::CheckStateRole && index.column() == 0) {
        return is_ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    }
    return cell_roles_ ? cell_roles_(*this, index.row(), index.column(), role) : QVariant();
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
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) {
        return {};
    }
    if (role == Qt::InitialSortOrderRole) {
        return Qt::AscendingOrder; // a list that sorts on a click starts each column from its smallest
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    return to_qstring(columns_[static_cast<std::size_t>(section)].title);
}

namespace {

// The tooltips of a list: a cell whose text does not fit shows all of it, other cells what the model
// says, if anything.
class CutCellTips : public QObject {
public:
    // Kept as a pointer of its own: the filter also sees the viewport's events while the view is being
    // destroyed, when the view can no longer be asked for it.
    explicit CutCellTips(QTableView& view) : QObject(&view), view_(view), viewport_(view.viewport()) {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || watched != viewport_) {
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_.indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const QString text = index.data(Qt::DisplayRole).toString();
            QStyleOptionViewItem option;
            option.initFrom(view_.viewport());
            option.rect = view_.visualRect(index);
            option.features = index.flags() & Qt::ItemIsUserCheckable ? QStyleOptionViewItem::HasCheckIndicator
                                                                      : QStyleOptionViewItem::None;
            option.features |= QStyleOptionViewItem::HasDisplay;
            option.text = text;
            const QRect room = view_.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view_);
            const bool cut = view_.fontMetrics().horizontalAdvance(text) > room.width();
            tip = cut ? text : index.data(Qt::ToolTipRole).toString();
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, view_.viewport(), view_.visualRect(index));
        }
        return true;
    }

private:
    QTableView& view_;
    QWidget* const viewport_;
};

} // namespace

void setup_check_list(QTableView& view, CheckListModel& model) {
    view.setModel(&model);
    new CutCellTips(view);
    // Rows taken out of a list on show change its scroll range. Left to itself the view paints at
    // once and again when the layout it put off has run, and each paint of the rows costs
    // milliseconds; laid out at once, the list is painted once.
    const auto lay_out_if_shown = [&view] {
        if (view.isVisible()) {
            view.doItemsLayout();
        }
    };
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view, lay_out_if_shown);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &view, lay_out_if_shown);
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
    header->setSectionResizeMode(QHeaderView::Interactive);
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
