// The history list's rows without a window, built by the history window's own fill and the per-key
// way, and the program folder that every case runs in.

#include "cases.h"
#include "data_files.h"
#include "measure.h"

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/section_keys.h"
#include "store/snapshot.h"
#include "ui/history/history_window.h"
#include "ui/kit/check_list.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace lorvane::bench {

namespace {

// One row of the history list, as the history window fills it.
CheckListRow history_row(std::size_t index, const Text& key, const Text& value) {
    HistoryRecord record = history_record(key, value);
    return {key,
            {format_integer(static_cast<std::int64_t>(index) + 1), std::move(record.browse_date),
             std::move(record.title), std::move(record.address)}};
}

// The way the history window's algorithms were first written: the presence test and the key listing
// each read the file, and every record's value is one read_entry, which reads and parses the whole
// file again.
std::vector<CheckListRow> per_key_rows(const DataFile& file) {
    std::vector<CheckListRow> rows;
    if (!section_present_with_entries(file.read_text(), history_section())) {
        return rows;
    }
    const TextList keys = list_section_keys(file, section_header(history_section()));
    rows.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        rows.push_back(history_row(i, keys[i], file.read_entry(history_section(), keys[i])));
    }
    return rows;
}

template <typename Build> Spread time_rows(const ProgramFolder& folder, int repetitions, Build build, bool warm_up) {
    folder.restore();
    return median_of_runs(
        repetitions,
        [&] {
            const Stopwatch watch;
            const auto rows = build(folder.data());
            const double ms = watch.elapsed_ms();
            if (rows.size() != folder.records()) {
                fail("the history list does not hold every generated record");
            }
            return ms;
        },
        warm_up);
}

} // namespace

CheckListRows window_rows(const DataFile& file) {
    return history_rows(DataSnapshot::load(file));
}

std::vector<CheckListRow> plain_rows(const CheckListRows& rows) {
    std::vector<CheckListRow> plain;
    plain.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        CheckListRow& copy = plain.emplace_back(CheckListRow{Text(rows.key(row)), {}});
        for (std::size_t column = 0; column < rows.columns(); ++column) {
            copy.cells.emplace_back(rows.cell(row, column));
        }
    }
    return plain;
}

ProgramFolder::ProgramFolder(std::size_t records) : ProgramFolder(generate_data_file(records), records) {}

ProgramFolder::ProgramFolder(Text bytes, std::size_t records)
    : path_(QFile::encodeName(dir_.path()).toStdString()), data_(path_), records_(records), bytes_(std::move(bytes)) {
    if (!dir_.isValid() || !data_.make_folder()) {
        fail("no temporary program folder");
    }
    restore();
}

void ProgramFolder::restore() const {
    QFile file(QFile::decodeName(QByteArray::fromStdString(data_.path())));
    const auto size = static_cast<qint64>(bytes_.size());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes_.data(), size) != size ||
        !file.flush()) {
        fail("cannot write the data file");
    }
    // On the disk before the case starts, as the floor's write flushes its first file outside its time:
    // otherwise the case's own flush of the data file would also wait for these megabytes.
    if (::fsync(file.handle()) != 0) {
        fail("cannot flush the data file");
    }
    file.close();
    restored_ = written_now();
}

ProgramFolder::Written ProgramFolder::written_now() const {
    struct stat status {};
    if (::stat(data_.path().c_str(), &status) != 0) {
        return {};
    }
    constexpr long long ns_per_s = 1000000000;
    return {static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
            static_cast<long long>(status.st_mtim.tv_sec) * ns_per_s + status.st_mtim.tv_nsec};
}

void ProgramFolder::restore_if_changed() const {
    if (restored_.size < 0 || written_now() != restored_) {
        restore();
    }
}

Spread time_window_listing(const ProgramFolder& folder, int repetitions) {
    return time_rows(folder, repetitions, window_rows, true);
}

Spread time_per_key_listing(const ProgramFolder& folder, int repetitions) {
    // A run takes minutes; the file is in the page cache already from the snapshot runs.
    return time_rows(folder, repetitions, per_key_rows, false);
}

bool listings_agree(const ProgramFolder& folder) {
    folder.restore();
    const std::vector<CheckListRow> snapshot = plain_rows(window_rows(folder.data()));
    const std::vector<CheckListRow> per_key = per_key_rows(folder.data());
    if (snapshot.size() != per_key.size()) {
        return false;
    }
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        if (snapshot[i].key != per_key[i].key || snapshot[i].cells != per_key[i].cells) {
            return false;
        }
    }
    return true;
}

} // namespace lorvane::bench
