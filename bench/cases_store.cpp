// The history list's rows without a window, built the snapshot way and the per-key way, and the
// program folder that every case runs in.

#include "cases.h"
#include "data_files.h"
#include "measure.h"

#include "store/data_file.h"
#include "store/history_record.h"
#include "store/section_keys.h"
#include "store/snapshot.h"
#include "ui/kit/check_list.h"

#include <QFile>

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

Spread time_rows(const ProgramFolder& folder, int repetitions, std::vector<CheckListRow> (*build)(const DataFile&),
                 bool warm_up) {
    folder.restore();
    return median_of_runs(
        repetitions,
        [&] {
            const Stopwatch watch;
            const std::vector<CheckListRow> rows = build(folder.data());
            const double ms = watch.elapsed_ms();
            if (rows.size() != folder.records()) {
                fail("the history list does not hold every generated record");
            }
            return ms;
        },
        warm_up);
}

} // namespace

std::vector<CheckListRow> snapshot_rows(const DataFile& file) {
    const DataSnapshot data = DataSnapshot::load(file);
    std::vector<CheckListRow> rows;
    if (!section_present_with_entries(data.text(), history_section())) {
        return rows;
    }
    const TextList keys = data.list_section_keys(section_header(history_section()));
    rows.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        rows.push_back(history_row(i, keys[i], data.read_entry(history_section(), keys[i])));
    }
    return rows;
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes_.data(), size) != size) {
        fail("cannot write the data file");
    }
}

Spread time_snapshot_listing(const ProgramFolder& folder, int repetitions) {
    return time_rows(folder, repetitions, snapshot_rows, true);
}

Spread time_per_key_listing(const ProgramFolder& folder, int repetitions) {
    // A run takes minutes; the file is in the page cache already from the snapshot runs.
    return time_rows(folder, repetitions, per_key_rows, false);
}

bool listings_agree(const ProgramFolder& folder) {
    folder.restore();
    const std::vector<CheckListRow> snapshot = snapshot_rows(folder.data());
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
