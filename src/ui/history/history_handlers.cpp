// The history window's handlers: listing the records, putting one back into the main window, and
// removing ticked or all records.

#include "ui/history/history_window.h"

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/section_keys.h"
#include "store/snapshot.h"
#include "text/beside.h"
#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"

#include <QLineEdit>
#include <QTimer>

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace lorvane {

namespace {

constexpr int address_column = 3;

constexpr std::string_view nothing_selected_hint = "鼠标点击需要选择的那一行即可,无需勾选,勾选是用于批量删除使用!";
constexpr std::string_view nothing_selected_title = "提示:未选中任何一行!";
// The questions say how many records go: the count stands between the two parts.
constexpr std::string_view remove_ticked_question[] = {"该操作将删除所有勾选项(共 ", " 条记录),你确定这么做吗?"};
constexpr std::string_view remove_ticked_title = "删除选中项操作";
constexpr std::string_view nothing_ticked = "没有勾选的记录,请先勾选要删除的记录。";
constexpr std::string_view remove_all_question[] = {"该操作将清空所有选项(共 ", " 条记录),你确定这么做吗?"};
constexpr std::string_view remove_all_title = "危险的清空操作";
constexpr std::string_view remove_before_question[] = {"该操作将删除此条之前的全部记录(共 ",
                                                       " 条记录),你确定这么做吗?"};
constexpr std::string_view remove_before_title = "删除此条之前的记录";
constexpr std::string_view nothing_before = "此条之前没有记录。";
constexpr std::string_view save_failed = "保存失败,请检查Data文件夹下的URL.ini是否可写!";

} // namespace

namespace {

// One row: the running number, the browse date (the record's key), the title and the address. The
// key and the value are parts of `bytes`; an empty part need not lie in them and shows empty.
void add_history_row(CheckListRows& rows, std::string_view bytes, std::size_t index, std::string_view key,
                     std::string_view value) {
    const auto span_of = [&bytes](std::string_view part) {
        return part.empty() ? TextSpan{} : TextSpan{static_cast<std::size_t>(part.data() - bytes.data()), part.size()};
    };
    const HistoryParts record = history_parts(value);
    // The running number's digits go straight into the rows' own text: a hundred thousand strings
    // of their own would cost more than the rest of the row.
    std::array<char, std::numeric_limits<std::size_t>::digits10 + 1> digits{};
    const char* const digits_end = std::to_chars(digits.data(), digits.data() + digits.size(), index + 1).ptr;
    rows.add_row(span_of(key));
    rows.add_cell(std::string_view(digits.data(), static_cast<std::size_t>(digits_end - digits.data())));
    rows.add_cell(span_of(key));
    rows.add_cell(span_of(record.title));
    rows.add_cell(span_of(record.address));
}

} // namespace

CheckListRows history_rows(DataSnapshot data) {
    CheckListRows rows(history_column_count);
    if (!section_present_with_entries(data.text(), history_section())) {
        return rows;
    }
    // Room for as many rows as records of a usual length would fill the file with.
    constexpr std::size_t usual_record_bytes = 128;
    const std::size_t rows_expected = data.bytes().size() / usual_record_bytes;
    // The rows name parts of the file's bytes, which they keep: a long history is held once.
    const std::string_view bytes = data.bytes();
    const Text header = section_header(history_section());
    if (data.text().size() == bytes.size() &&
        section_header_offset(bytes, header) == data.document().section_offset(history_section())) {
        // The listing and the lookups take the same header line and the same lines after it, as they do
        // in every file the program writes: one walk over the section gives each line's key and the
        // value that reading the key would give. A long section's second half is walked on a thread of
        // its own, its rows made apart and put after the first half's. Each half's rows, written at
        // every line, lie on cache lines of their own.
        OwnLines<CheckListRows> first{CheckListRows(history_column_count)};
        OwnLines<CheckListRows> later{CheckListRows(history_column_count)};
        first.value.reserve(rows_expected);
        later.value.reserve(rows_expected / 2);
        const auto add_to = [bytes](CheckListRows& to) {
            return [&to, bytes](const profile::Document::EntryLine& entry) {
                add_history_row(to, bytes, entry.place, entry.before_equals,
                                entry.value ? entry_as_read(*entry.value) : std::string_view());
            };
        };
        data.document().for_each_entry_in_halves(history_section(), add_to(first.value), add_to(later.value));
        first.value.append_sharing_text(later.value);
        rows = std::move(first.value);
    } else {
        rows.reserve(rows_expected);
        // Where they differ (a zero byte or Ctrl+Z cutting the text short, a header written twice in
        // other cases), every listed key is read as it would be alone.
        const std::vector<TextSpan> keys = data.list_section_key_spans(header);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string_view key = bytes.substr(keys[i].begin, keys[i].length);
            add_history_row(rows, bytes, i, key, data.read_entry_view(history_section(), key));
        }
    }
    rows.share(data.take_bytes());
    return rows;
}

void HistoryWindow::prepare_history_window() {
    // One read serves the presence test, the key listing and every record's value.
    // The list shows the new rows newest first, or reversed, as it did, without a second reset of the
    // view; a sort by another column and a search are made anew over them.
    model_->set_rows(history_rows(DataSnapshot::load(services_.data)));
    if (sort_column_ != 0) {
        sort_records(sort_column_, sort_descending_);
    }
    if (!search_field->text().isEmpty()) {
        filter_records();
    }
}

void HistoryWindow::use_selected_record() {
    // Only a selected row counts; a tick mark is for removal.
    const Text address = model_->cell(current_row(*record_list), address_column);
    if (address.empty()) {
        MessageBox::information(gbk(nothing_selected_hint), gbk(nothing_selected_title));
        return;
    }
    // The address goes back as it was stored, "%7C" included: a browser reads it as "|".
    emit addressChosen(to_qstring(address));
    // The window closes once this handler has returned.
    QTimer::singleShot(0, this, &QDialog::accept);
}

namespace {

Text question_with_count(const std::string_view (&parts)[2], std::int64_t count) {
    return gbk(parts[0]) + format_integer(count) + gbk(parts[1]);
}

} // namespace

void HistoryWindow::remove_ticked_records() {
    const TextList ticked = model_->ticked_keys();
    if (ticked.empty()) {
        MessageBox::information(gbk(nothing_ticked));
        return;
    }
    if (!MessageBox::warning(question_with_count(remove_ticked_question, static_cast<std::int64_t>(ticked.size())),
                             gbk(remove_ticked_title))) {
        return;
    }
    // Each row carries its own key, so a line the file cannot delete (one without "=" lists as an
    // empty key) keeps its row and takes no other record with it.
    const RemovalResult result = services_.data.delete_entries(history_section(), ticked);
    if (!result.written) {
        MessageBox::information(gbk(save_failed));
        return;
    }
    // The remaining rows keep their running numbers until the window opens again.
    model_->remove_ticked_rows(result.removed);
}

void HistoryWindow::remove_all_records() {
    // Every record goes, those a search hides as well.
    const auto count = static_cast<std::int64_t>(model_->all_rows().size());
    if (count == 0) {
        return; // an empty history: nothing to clear, nothing to ask
    }
    if (!MessageBox::warning(question_with_count(remove_all_question, count), gbk(remove_all_title))) {
        return;
    }
    if (!services_.data.delete_section(history_section())) {
        MessageBox::information(gbk(save_failed));
        return;
    }
    model_->clear();
}

void HistoryWindow::remove_records_before_current() {
    const int current = current_row(*record_list);
    if (current < 0) {
        MessageBox::information(gbk(nothing_selected_hint), gbk(nothing_selected_title));
        return;
    }
    // Older means earlier in the file, where each opening was added after the one before it: the rows
    // before this one in their own order, whatever the search or the sort shows.
    const std::size_t older = model_->index_of(current);
    if (older == 0) {
        MessageBox::information(gbk(nothing_before));
        return;
    }
    if (!MessageBox::warning(question_with_count(remove_before_question, static_cast<std::int64_t>(older)),
                             gbk(remove_before_title))) {
        return;
    }
    const CheckListRows& rows = model_->all_rows();
    TextList keys;
    keys.reserve(older);
    for (std::size_t row = 0; row < older; ++row) {
        keys.emplace_back(rows.key(row));
    }
    // By key, in one write under the lock: records another copy of the program removed meanwhile are
    // simply not found, and those it added stay.
    const RemovalResult result = services_.data.delete_entries(history_section(), keys);
    if (!result.written) {
        MessageBox::information(gbk(save_failed));
        return;
    }
    std::vector<bool> doomed(rows.size(), false);
    std::copy(result.removed.begin(),
              result.removed.begin() + static_cast<std::ptrdiff_t>(std::min(older, result.removed.size())),
              doomed.begin());
    model_->remove_flagged(doomed);
}

} // namespace lorvane
