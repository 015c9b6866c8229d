#pragma once

// The measured code paths. Each runs the program's own functions and windows, or the machine's plain
// reads and writes beside them, over a generated data file in a temporary program folder and returns
// the spread of its runs' times in milliseconds. The cases that targets compare with each other are
// also given as runs (the ..._run functions), to be taken in turn; a run that reads the data file
// writes it again first, outside its time, since another case in turn may have changed it.

#include "measure.h"
#include "report.h"

#include "store/data_file.h"
#include "text/text.h"
#include "ui/kit/check_list.h"
#include "ui/kit/services.h"

#include <QTemporaryDir>

#include <cstddef>
#include <vector>

class QTableView;
class QWidget;

namespace lorvane {
class BackgroundFetcher;
class HistoryWindow;
class MainWindow;
} // namespace lorvane

namespace lorvane::bench {

// A program folder of its own, removed with it: its Data/URL.ini holds a generated history of
// `records` records, or the given bytes, a file of that many records.
class ProgramFolder {
public:
    explicit ProgramFolder(std::size_t records);
    ProgramFolder(Text bytes, std::size_t records);
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const Text& path() const { return path_; }
    const DataFile& data() const { return data_; }
    std::size_t records() const { return records_; }
    const Text& bytes() const { return bytes_; }
    std::size_t file_bytes() const { return bytes_.size(); }
    // Writes the generated file again, so that each case starts from the same bytes.
    void restore() const;
    // The same, unless the file is still the one restore() wrote last (its inode, size and time of
    // change unchanged): a case that only reads it does not have megabytes written and flushed
    // right before its time when the case before it left the file alone.
    void restore_if_changed() const;

private:
    QTemporaryDir dir_;
    Text path_;
    DataFile data_;
    std::size_t records_;
    Text bytes_;
    struct Written {
        unsigned long long inode = 0;
        long long size = -1;
        long long changed_ns = 0;
        bool operator==(const Written&) const = default;
    };
    Written written_now() const;
    mutable Written restored_;
};

// The program's services over the data file of `program_folder`, except that the fetch answers with
// a small titled page and the browser takes the address, both at once, and the announcement goes to
// a closed local port.
Services services_answering_at_once(const Text& program_folder);

// The machine's own limits. Scan: the file's bytes read from the page cache into one buffer and
// their line ends counted. Write: as many bytes (the same ones) written to a new file in the Data
// folder and flushed to the disk; the file is removed between runs, outside the time.
Spread time_scan(const ProgramFolder& folder, int repetitions);
Spread time_machine_write(const ProgramFolder& folder, int repetitions);
Run machine_write_run(const ProgramFolder& folder);
// The program's read and parse of the file with the history's key listing (the floor's first part).
Run read_and_list_run(const ProgramFolder& folder);

// The floor: the program's read and parse of the file with the history's key listing, then the
// machine's write of a file of the same size, timed in the same runs; their sums and both parts.
struct FloorTimes {
    Spread total;
    Spread read;
    Spread write;
};
FloorTimes time_floor(const ProgramFolder& folder, int repetitions);

// The history list's rows from one read of the file, by the history window's own fill.
CheckListRows window_rows(const DataFile& file);
Spread time_window_listing(const ProgramFolder& folder, int repetitions);
// The same rows, each text a string of its own: for comparing, and for the toolkit's plain model.
std::vector<CheckListRow> plain_rows(const CheckListRows& rows);
// The same rows built the per-key way: the file read and parsed again for every value.
Spread time_per_key_listing(const ProgramFolder& folder, int repetitions);
// True when both ways give the same rows.
bool listings_agree(const ProgramFolder& folder);

// The history window from construction to its list painted on the screen.
Spread time_history_window(const ProgramFolder& folder, int repetitions);
Run history_window_run(const ProgramFolder& folder);
// The toolkit's own cost of showing the history's rows: a table view at the history list's place in
// a dialog of the history window's size, over a plain model of the same texts (GBK, converted when a
// cell is painted, as the program's list converts them), from construction to painted.
Spread time_toolkit_rows(const ProgramFolder& folder, int repetitions);
Run toolkit_rows_run(const ProgramFolder& folder);
// The history window's list, its viewport, and showing the window until its list has been painted.
QTableView& history_list(HistoryWindow& window);
QWidget& list_viewport(HistoryWindow& window);
void show_painted(HistoryWindow& window);

// One keystroke in the history window's search field (the field going from empty to
// history_search_text), up to the list painted with the rows found.
Spread time_history_filter(const ProgramFolder& folder, int repetitions);
Run history_filter_run(const ProgramFolder& folder);
// The machine's own limit for it: a loop that searches the same rows' date, title and address texts
// (as the window's fill gives them) for the same GBK text with the library's find.
Spread time_plain_search(const ProgramFolder& folder, int repetitions);
Run plain_search_run(const ProgramFolder& folder);
// A click on the title's header, sorting the list newest first by title, up to the list painted; and
// a second click, reversing it.
Spread time_history_sort(const ProgramFolder& folder, int repetitions);
Spread time_history_reverse(const ProgramFolder& folder, int repetitions);
Run history_sort_run(const ProgramFolder& folder);
Run history_reverse_run(const ProgramFolder& folder);
// The text both search cases look for: one show's name, in about one record of fourteen.
Text history_search_text();

// "删除勾选项" with 1,000 records ticked (all of them in a smaller history), the warning answered
// OK, up to the list painted again.
Spread time_remove_ticked(const ProgramFolder& folder, int repetitions);
Run remove_ticked_run(const ProgramFolder& folder);
// combine_and_open with a link chosen and an address pasted; each run adds a record a second later.
Spread time_combine(const ProgramFolder& folder, int repetitions);
Run combine_run(const ProgramFolder& folder);
// The main window from construction to painted, the announcement fetched by the real client: from a
// closed local port, which refuses it at once, and from a local server that accepts the connection
// and never answers.
Spread time_start_up(const ProgramFolder& folder, int repetitions);
Spread time_start_up_silent(const ProgramFolder& folder, int repetitions);
// A bare window of the main window's size from construction to painted: the toolkit's own floor.
Spread time_empty_window(int repetitions);

// Peak memory of this process, in kB, once the main window and the history window over the data
// file of `folder_path` have been painted; `before_kb` gets the peak before either was built, after
// a main window over a file of links alone had been painted and closed, so that it holds the
// program's own memory and the toolkit's. For a child process of its own.
long peak_with_history_window(const Text& folder_path, long& before_kb);

// The longest gap, in milliseconds, between ticks of a 20 ms timer on the GUI thread: during
// start-up against an announcement server that never answers (watched for a second), and during a
// combine whose page answers after five seconds (watched until it is recorded).
double stall_during_start_up(const ProgramFolder& folder);
double stall_during_combine(const ProgramFolder& folder);
// Pastes `address` into the main window's address box and waits until the window's own start-up
// fetch has ended (its announcement server is a closed port), so that only what follows is watched.
void paste_after_start_up(MainWindow& main, const BackgroundFetcher& fetcher, const Text& address);

// The link checks of print_checks beside a combine, `repetitions` times over one data file of links.
CheckTimes time_checks_beside_combine(int repetitions);

// lorvane-probe's figures (see ProbeFigures), each the median of `repetitions` runs after one to warm up.
ProbeFigures time_probe(int repetitions);

// The same gap with nothing on the GUI thread but the timer, watched for `watch_ms`: what the machine
// itself allows (a virtual machine's scheduling can hold a sleeping thread back for tens of ms).
double stall_when_idle(int watch_ms);

// generate_data_file(records) with `extra_links` more links after its fifty, each of its own name and
// address.
Text generate_data_file_with_links(std::size_t records, std::size_t extra_links);
// The link manager from construction to its list painted.
Spread time_link_manager(const ProgramFolder& folder, int repetitions);
Run link_manager_run(const ProgramFolder& folder);
// "导入链接..." through the window, the box that tells the count answered, up to the list relisted: of a
// text file of `lines` bare addresses of one host, or of a JSON array of as many named links (Chinese
// names, each its own address, a field beside them that is no link's), indented as exports are.
enum class ImportFile { text_lines, json_list };
Spread time_import(const ProgramFolder& folder, std::size_t lines, int repetitions,
                   ImportFile kind = ImportFile::text_lines);
Run import_run(const ProgramFolder& folder, std::size_t lines, ImportFile kind = ImportFile::text_lines);
// store_links of `count` new links into the folder's data file.
Spread time_store_links(const ProgramFolder& folder, std::size_t count, int repetitions);
Run store_links_run(const ProgramFolder& folder, std::size_t count);

} // namespace lorvane::bench
