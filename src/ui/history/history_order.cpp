// The history window's views of its rows: the search, the order, and ticking many rows at once. All of
// it works on the rows in memory: nothing is read from the file while the user types or sorts.

#include "ui/history/history_window.h"

#include "text/beside.h"
#include "text/text_query.h"
#include "ui/kit/check_list.h"
#include "ui/kit/widget_text.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

namespace lorvane {

namespace {

constexpr std::size_t date_column = 1;
constexpr std::size_t title_column = 2;
constexpr std::size_t address_column = 3;
// Bytes of a title or an address packed beside its row at a time, for sorting: most titles differ
// within their first 32 bytes.
constexpr std::size_t packed_bytes = 32;
// A list this long is sorted or searched in two halves at once, the second on another thread.
constexpr std::size_t rows_worth_a_thread = 8192;

// The numbers of a browse date ("2020年6月17日9时5分3秒"), year to second, packed so that a later date
// is a larger number: the text itself would put October before September. A key of another shape packs
// whatever numbers it holds; one without any is 0. Digits are never the second byte of a GBK character.
std::uint64_t date_order(std::string_view date) {
    constexpr int parts = 6;          // year, month, day, hour, minute, second
    constexpr int bits_per_part = 10; // up to 1023; a year takes the top part's 14 bits
    constexpr std::uint64_t largest = 9999;
    std::uint64_t packed = 0;
    int part = 0;
    for (std::size_t i = 0; i < date.size() && part < parts;) {
        if (date[i] < '0' || date[i] > '9') {
            ++i;
            continue;
        }
        std::uint64_t number = 0;
        for (; i < date.size() && date[i] >= '0' && date[i] <= '9'; ++i) {
            number = std::min(largest, number * 10 + static_cast<std::uint64_t>(date[i] - '0'));
        }
        packed |= std::min(number, part == 0 ? largest : (std::uint64_t{1} << bits_per_part) - 1)
                  << (bits_per_part * (parts - 1 - part));
        ++part;
    }
    return packed;
}

// The first eight bytes of `text` from `at` as one number that orders as the bytes do, missing bytes
// counting as zeros.
std::uint64_t bytes_order(std::string_view text, std::size_t at) {
    std::uint64_t packed = 0;
    if (at + sizeof packed <= text.size()) {
        std::memcpy(&packed, text.data() + at, sizeof packed); // one load
    } else if (at < text.size()) {
        std::memcpy(&packed, text.data() + at, text.size() - at);
    }
    if constexpr (std::endian::native == std::endian::little) {
        packed = __builtin_bswap64(packed);
    }
    return packed;
}

// A row and the bytes of its text from some offset on, packed into numbers that order as the bytes do.
struct SortEntry {
    std::array<std::uint64_t, packed_bytes / 8> packed{};
    std::uint32_t row = 0;
};

bool packed_less(const SortEntry& a, const SortEntry& b) {
    for (std::size_t i = 0; i < a.packed.size(); ++i) {
        if (a.packed[i] != b.packed[i]) {
            return a.packed[i] < b.packed[i];
        }
    }
    return a.row < b.row;
}

bool same_packed(const SortEntry& a, const SortEntry& b) {
    for (std::size_t i = 0; i < a.packed.size(); ++i) {
        if (a.packed[i] != b.packed[i]) {
            return false;
        }
    }
    return true;
}

// Sorts the entries of [begin, end) by packed_bytes bytes of their texts from `offset` on, then each
// run of entries whose bytes so far are the same by the next packed_bytes, and so on: every comparison
// is one of numbers, and a text is read again only while it ties with another. Rows whose texts are the
// same throughout stay in the file's order.
void sort_by_bytes(std::vector<SortEntry>::iterator begin, std::vector<SortEntry>::iterator end,
                   const std::vector<std::string_view>& texts, std::size_t offset) {
    bool longer = false;
    for (auto entry = begin; entry != end; ++entry) {
        const std::string_view text = texts[entry->row];
        for (std::size_t i = 0; i < entry->packed.size(); ++i) {
            entry->packed[i] = bytes_order(text, offset + i * sizeof(std::uint64_t));
        }
        longer = longer || text.size() > offset + packed_bytes;
    }
    std::sort(begin, end, packed_less);
    if (!longer) {
        return;
    }
    for (auto run = begin; run != end;) {
        const auto run_end =
            std::find_if_not(run, end, [&run](const SortEntry& entry) { return same_packed(entry, *run); });
        if (run_end - run > 1) {
            sort_by_bytes(run, run_end, texts, offset + packed_bytes);
        }
        run = run_end;
    }
}

// Whether `a` comes before `b` as sort_by_bytes orders them: by their bytes, missing ones counting as
// zeros.
bool bytes_less(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    if (const int order = std::memcmp(a.data(), b.data(), common); order != 0) {
        return order < 0;
    }
    const std::string_view rest = b.substr(common);
    return std::any_of(rest.begin(), rest.end(), [](char c) { return c != '\0'; });
}

// The entries of [begin, end) sorted by their texts as sort_by_bytes sorts them, the rows only: a long
// list in two halves at once, the second on a thread of its own, merged after. A tie takes the first
// half's row first, which is the earlier in the file.
std::vector<std::uint32_t> rows_by_bytes(std::vector<SortEntry>& entries, const std::vector<std::string_view>& texts) {
    std::vector<std::uint32_t> order;
    order.reserve(entries.size());
    if (entries.size() < rows_worth_a_thread) {
        sort_by_bytes(entries.begin(), entries.end(), texts, 0);
        std::transform(entries.begin(), entries.end(), std::back_inserter(order),
                       [](const SortEntry& entry) { return entry.row; });
        return order;
    }
    const auto middle = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2);
    BesideAnswer<void> later = beside([&] { sort_by_bytes(middle, entries.end(), texts, 0); });
    sort_by_bytes(entries.begin(), middle, texts, 0);
    later.get();
    auto first = entries.begin();
    auto second = middle;
    // The texts lie all over the file: those a few steps ahead are fetched while these are compared.
    constexpr std::ptrdiff_t ahead = 8;
    while (first != middle && second != entries.end()) {
        if (middle - first > ahead) {
            __builtin_prefetch(texts[first[ahead].row].data());
        }
        if (entries.end() - second > ahead) {
            __builtin_prefetch(texts[second[ahead].row].data());
        }
        const bool second_first = bytes_less(texts[second->row], texts[first->row]);
        order.push_back(second_first ? (second++)->row : (first++)->row);
    }
    for (; first != middle; ++first) {
        order.push_back(first->row);
    }
    for (; second != entries.end(); ++second) {
        order.push_back(second->row);
    }
    return order;
}

// Every row's index, ordered by `column` ascending: a date by its numbers, a title or an address by
// its GBK bytes (which put Chinese in pinyin order); rows that tie keep the file's order.
std::vector<std::uint32_t> rows_ordered_by(const CheckListRows& rows, std::size_t column) {
    std::vector<SortEntry> entries(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        entries[row].row = static_cast<std::uint32_t>(row);
    }
    if (column != date_column) {
        std::vector<std::string_view> texts(rows.size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            texts[row] = rows.cell(row, column);
        }
        return rows_by_bytes(entries, texts);
    }
    for (SortEntry& entry : entries) {
        entry.packed[0] = date_order(rows.cell(entry.row, column));
    }
    std::sort(entries.begin(), entries.end(), packed_less);
    std::vector<std::uint32_t> order(entries.size());
    std::transform(entries.begin(), entries.end(), order.begin(), [](const SortEntry& entry) { return entry.row; });
    return order;
}

// True when every word of `query` occurs in the row's date, title or address. In a row built from the
// file the three lie one after the other on the record's line (date "=" title "|" address), so the
// line is searched once for each word; a find that reaches over a separator is no match and the search
// goes on after its first byte. A row of other texts is searched cell by cell.
bool row_matches(const CheckListRows& rows, std::size_t row, const TextQuery& query) {
    const std::optional<TextSpan> date = rows.shared_span(row, date_column);
    const std::optional<TextSpan> title = rows.shared_span(row, title_column);
    const std::optional<TextSpan> address = rows.shared_span(row, address_column);
    const auto end_of = [](const TextSpan& span) { return span.begin + span.length; };
    if (!date || !title || !address || date->length == 0 || title->length == 0 || address->length == 0 ||
        end_of(*date) > title->begin || end_of(*title) > address->begin) {
        return query.matches(
            {rows.cell(row, date_column), rows.cell(row, title_column), rows.cell(row, address_column)});
    }
    const std::string_view line = rows.shared().substr(date->begin, end_of(*address) - date->begin);
    const std::array<TextSpan, 3> cells{TextSpan{0, date->length}, TextSpan{title->begin - date->begin, title->length},
                                        TextSpan{address->begin - date->begin, address->length}};
    for (std::size_t word = 0; word < query.word_count(); ++word) {
        const std::size_t length = query.word_size(word);
        bool found = false;
        for (std::size_t at = query.find(word, line, 0); !found && at != std::string_view::npos;
             at = query.find(word, line, at + 1)) {
            found = std::any_of(cells.begin(), cells.end(), [&](const TextSpan& cell) {
                return at >= cell.begin && at + length <= cell.begin + cell.length;
            });
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

} // namespace

void HistoryWindow::filter_records() {
    const TextQuery query(from_qstring(search_field->text()));
    if (query.empty()) {
        model_->show_matching({});
    } else {
        // One flag per row, in the file's order: the rows' texts are read one after the other, as they
        // lie in memory, whatever the order on show. A long list's second half is read beside the
        // first; the two halves' flags meet in one cache line at most.
        const CheckListRows& rows = model_->all_rows();
        std::vector<std::uint8_t> matching(rows.size());
        const auto flag_rows = [&rows, &query, &matching](std::size_t from, std::size_t to) {
            for (std::size_t row = from; row < to; ++row) {
                matching[row] = row_matches(rows, row, query) ? 1 : 0;
            }
        };
        if (rows.size() < rows_worth_a_thread) {
            flag_rows(0, rows.size());
        } else {
            const std::size_t middle = rows.size() / 2;
            BesideAnswer<void> second_half =
                beside([&flag_rows, middle, end = rows.size()] { flag_rows(middle, end); });
            flag_rows(0, middle);
            second_half.get();
        }
        model_->show_matching(std::move(matching));
    }
    record_list->scrollToTop();
}

void HistoryWindow::sort_records(int column, bool descending) {
    // The order on show is already by this column when a table of it is kept.
    const bool same_column = column == sort_column_ && !model_->order_table().empty();
    const bool turned = descending != sort_descending_;
    sort_column_ = column;
    sort_descending_ = descending;
    if (column <= 0 || column >= static_cast<int>(model_->columns().size())) {
        // The running numbers are the file's order: no table at all.
        sort_column_ = 0;
        model_->show_in_own_order(descending);
    } else if (same_column && !turned) {
        // Nothing changes.
    } else if (same_column) {
        // The same column again: the order it has, turned round.
        std::vector<std::uint32_t> reversed(model_->order_table().rbegin(), model_->order_table().rend());
        model_->show_in_order(std::move(reversed));
    } else {
        std::vector<std::uint32_t> order = rows_ordered_by(model_->all_rows(), static_cast<std::size_t>(column));
        if (descending) {
            std::reverse(order.begin(), order.end());
        }
        model_->show_in_order(std::move(order));
    }
    QHeaderView* header = record_list->horizontalHeader();
    const Qt::SortOrder shown = sort_descending_ ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (header->sortIndicatorSection() != sort_column_ || header->sortIndicatorOrder() != shown) {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(sort_column_, shown);
    }
    record_list->scrollToTop();
}

void HistoryWindow::tick_selected_rows() {
    std::vector<int> rows;
    bool all_ticked = true;
    for (const QItemSelectionRange& range : record_list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
            all_ticked = all_ticked && model_->is_ticked(row);
        }
    }
    model_->set_ticked(rows, !all_ticked);
}

void HistoryWindow::tick_shown_rows() {
    std::vector<int> rows(static_cast<std::size_t>(model_->row_count()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = static_cast<int>(row);
    }
    model_->set_ticked(rows, true);
}

void HistoryWindow::untick_all_rows() {
    model_->untick_all();
}

} // namespace lorvane
