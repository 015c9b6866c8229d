#pragma once

// The measured code paths. Each runs the program's own functions and windows over a generated data
// file in a temporary program folder and returns the median time of its runs in milliseconds.

#include "store/data_file.h"
#include "text/text.h"
#include "ui/kit/services.h"

#include <QTemporaryDir>

#include <cstddef>

namespace lorvane::bench {

// A program folder of its own, removed with it: its Data/URL.ini holds a generated history of
// `records` records.
class ProgramFolder {
public:
    explicit ProgramFolder(std::size_t records);
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const Text& path() const { return path_; }
    const DataFile& data() const { return data_; }
    std::size_t records() const { return records_; }
    std::size_t file_bytes() const { return bytes_.size(); }
    // Writes the generated file again, so that each case starts from the same bytes.
    void restore() const;

private:
    QTemporaryDir dir_;
    Text path_;
    DataFile data_;
    std::size_t records_;
    Text bytes_;
};

// The program's services over the data file of `program_folder`, except that the fetch answers with
// a small titled page and the browser takes the address, both at once, and the announcement goes to
// a closed local port.
Services services_answering_at_once(const Text& program_folder);

// Reading and parsing the file once with its key listing, plus one atomic rewrite of it (one entry
// written, the file replaced and flushed to the disk); the medians of the whole and of its parts.
struct FloorTimes {
    double total = 0;
    double read = 0;
    double rewrite = 0;
};
FloorTimes time_floor(const ProgramFolder& folder, int repetitions);
// The history list's rows built from one snapshot of the file, as the history window builds them.
double time_snapshot_listing(const ProgramFolder& folder, int repetitions);
// The same rows built the per-key way: the file read and parsed again for every value.
double time_naive_listing(const ProgramFolder& folder, int repetitions);
// True when both ways give the same rows.
bool listings_agree(const ProgramFolder& folder);

// The history window from construction to its list painted on the screen.
double time_history_window(const ProgramFolder& folder, int repetitions);
// "删除勾选项" with 1,000 records ticked (all of them in a smaller history), the warning answered
// OK, up to the list painted again.
double time_remove_ticked(const ProgramFolder& folder, int repetitions);
// combine_and_open with a link chosen and an address pasted.
double time_combine(const ProgramFolder& folder, int repetitions);
// The main window from construction to painted, the announcement fetched by the real client.
double time_start_up(const ProgramFolder& folder, int repetitions);
// A bare window of the main window's size from construction to painted: the toolkit's own floor.
double time_empty_window(int repetitions);

// Peak memory of this process, in kB, once the history window over the data file of `folder_path`
// has been painted; `before_kb` gets the peak just before the window was built. For a child process
// of its own.
long peak_with_history_window(const Text& folder_path, long& before_kb);

// The longest gap, in milliseconds, between ticks of a 20 ms timer on the GUI thread: during
// start-up against an announcement server that never answers (watched for a second), and during a
// combine whose page answers after five seconds (watched until it is recorded).
double stall_during_start_up(const ProgramFolder& folder);
double stall_during_combine(const ProgramFolder& folder);
// The same gap with nothing on the GUI thread but the timer, watched for `watch_ms`: what the machine
// itself allows (a virtual machine's scheduling can hold a sleeping thread back for tens of ms).
double stall_when_idle(int watch_ms);

} // namespace lorvane::bench
