/*
 * Prints the benchmark's plain-text report to standard output: what each case measures, a table of
 * every measured size's medians and spreads, peak memory, and target lines that compare one median
 * against a limit built from other medians. print_report walks the vector of Figures three times.
 * The first pass prints the table, the second prints peak blocks for sizes that carry a Peak, and
 * the third prints the window targets only at exactly 100,000 records and the per-key target only
 * at 10,000. print_links, print_checks, print_probe and print_stall each print one section from
 * their own struct. Each of them except print_stall judges targets through print_target.
 */
#include "report.h"

#include <cstdio>
#include <string>
#include <utility>

namespace lorvane::bench {

namespace {

// The only record count whose Figures get the window targets; any other count, even a near one,
// gets none.
constexpr std::size_t target_size = 100000;
constexpr std::size_t per_key_size = 10000;
// The multipliers below sit beside hand-written target names such as "<= 3 x floor", so changing a
// value needs the matching label changed too.
constexpr double window_limit_floors = 3.0;
constexpr double start_up_empty_windows = 1.5;
constexpr double peak_limit_mb = 150.0;
constexpr double speed_up_wanted = 100.0;
constexpr double stall_limit_ms = 50.0;
constexpr double read_limit_scans = 4.0;
constexpr double history_window_limit_reads = 2.0;
constexpr double action_limit_floors = 1.3;
constexpr double peak_growth_limit_files = 2.5;
constexpr double link_manager_limit_rows = 2.0;
constexpr double import_growth_limit = 2.5;
constexpr double checks_limit_stalls = 1.2;
// One frame at about 60 Hz (1000 / 60 = 16.67 ms).
constexpr double frame_ms = 16.7;
constexpr double search_limit_plain = 2.0;
constexpr double sort_limit_reads = 3.0;
constexpr double title_limit_pages = 1.2;
// Turns check_stall_limit_s into milliseconds: 2 s gives 2,000 ms.
constexpr double ms_per_s = 1000.0;
constexpr double probe_links_limit = 2.5;
constexpr double probe_start_limit = 1.5;
constexpr double probe_pss_limit_mb = 300.0;
// Megabytes of 1,000,000 bytes, the stricter reading of the limit; VmHWM counts kB of 1,024 bytes.
constexpr double bytes_per_mb = 1e6;
constexpr double bytes_per_kb = 1024.0;

// Converts kB to MB through bytes: the 150 MB limit is 146,484.375 kB, so a VmHWM of 146,485 kB
// already fails it.
double megabytes(long kb) {
    return static_cast<double>(kb) * bytes_per_kb / bytes_per_mb;
}

// The overload is chosen by argument type; a plain int argument would be ambiguous between long
// and std::size_t.
double megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / bytes_per_mb;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

// Inserts a comma every three digits from the right. Going right to left keeps earlier positions
// valid: "1234567" takes a comma at 4, then at 1, giving "1,234,567". Numbers below 1,000 get
// none.
std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

struct Row {
    const char* name;
    // The captureless lambdas in rows convert to this plain function pointer, which lets the table
    // be constexpr.
    const Spread* (*figure)(const Figures&); // none for a size where it was not measured
};

// One line per case, one column of median, shortest and longest run per size.
constexpr Row rows[] = {
    {"scan", [](const Figures& f) { return &f.scan; }},
    {"write", [](const Figures& f) { return &f.write; }},
    {"read + list", [](const Figures& f) { return &f.read; }},
    {"floor (read + write)", [](const Figures& f) { return &f.floor; }},
    {"listing", [](const Figures& f) { return &f.listing; }},
    {"per-key reads", [](const Figures& f) { return f.per_key_reads ? &*f.per_key_reads : nullptr; }},
    {"history window", [](const Figures& f) { return &f.history_window; }},
    {"toolkit rows", [](const Figures& f) { return &f.toolkit_rows; }},
    {"remove ticked", [](const Figures& f) { return &f.remove_ticked; }},
    {"search keystroke", [](const Figures& f) { return &f.search; }},
    {"plain search", [](const Figures& f) { return &f.plain_search; }},
    {"sort by title", [](const Figures& f) { return &f.sort_title; }},
    {"reverse sort", [](const Figures& f) { return &f.sort_reverse; }},
    {"combine", [](const Figures& f) { return &f.combine; }},
    {"start-up, closed port", [](const Figures& f) { return &f.start_up; }},
    {"start-up, silent server", [](const Figures& f) { return &f.start_up_silent; }},
    {"empty window", [](const Figures& f) { return &f.empty_window; }},
};

// Prints one line of the table without the padding that its last column leaves at the end.
void print_line(std::string line) {
    // A line of only spaces makes find_last_not_of return npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
}

// Appends printf-formatted text to `line`.
template <typename... Args> void append(std::string& line, const char* format, Args... args) {
    // snprintf cuts any cell longer than 95 characters without notice.
    char cell[96];
    std::snprintf(cell, sizeof cell, format, args...);
    line += cell;
}

// Each size takes 34 display columns in every line: the heading "  %32s", the data cell (the en
// dash is three bytes but one column) and the empty cell "  %10s %21s".
void print_table(const std::vector<Figures>& all) {
    // 24 spaces line the headings up with the "%-24s" row names.
    std::string sizes(24, ' ');
    std::string headings(24, ' ');
    for (const Figures& f : all) {
        const std::string size = grouped(f.records) + " records, ";
        char heading[64];
        // Gives headings such as "100,000 records, 12.34 MB"; a heading is cut at 63 characters.
        std::snprintf(heading, sizeof heading, "%s%.2f MB", size.c_str(), megabytes(f.file_bytes));
        append(sizes, "  %32s", heading);
        // The dash of the heading over the dashes of the figures.
        append(headings, "  %10s %s", "median", "      min – max      ");
    }
    print_line(sizes);
    print_line(headings);
    for (const Row& row : rows) {
        std::string line;
        append(line, "%-24s", row.name);
        for (const Figures& f : all) {
            // A null result, which only per-key reads gives when its optional is empty, prints "-"
            // instead of three numbers.
            if (const Spread* const figure = row.figure(f)) {
                append(line, "  %10.2f %10.2f–%-10.2f", figure->median, figure->min, figure->max);
            } else {
                append(line, "  %10s %21s", "-", "");
            }
        }
        print_line(line);
    }
}

void print_peak(const Peak& peak) {
    const long grown_kb = peak.open_kb - peak.before_kb;
    std::printf("\nPeak memory (VmHWM, MB of 10^6 bytes), %s records, a file of %.2f MB:\n",
                grouped(peak.records).c_str(), megabytes(peak.file_bytes));
    std::printf("  before          %8.1f MB  (a main window over the links alone built, painted and closed)\n",
                megabytes(peak.before_kb));
    std::printf("  open            %8.1f MB  (then the main window and the history window over the file, "
                "painted)\n",
                megabytes(peak.open_kb));
    // The ratio divides by the file's size in MB, so a zero-byte file prints inf or nan here.
    std::printf("  open - before   %8.1f MB  = %.2f x the file\n", megabytes(grown_kb),
                megabytes(grown_kb) / megabytes(peak.file_bytes));
}

// One target: the figure, its limit, the ratio to what the limit is counted in, and the verdict.
void print_target(const char* name, double figure, const char* unit, double limit, double ratio, const char* ratio_of) {
    // The ratio is to ratio_of's unit, not to the limit, so it can exceed 1 while the target is
    // met. For example, a history window at 2.5 x floor is met under a 3 x floor limit.
    std::printf("  %-52s %10.2f %s  limit %10.2f %s  %6.2f x %-10s %s\n", name, figure, unit, limit, unit, ratio,
                ratio_of, verdict(figure <= limit));
}

void print_window_targets(const Figures& f) {
    // The limits use floor's own median, the median of per-run sums, which need not equal read's
    // median plus write's.
    const double floor = f.floor.median;
    std::printf("\nTargets at %s records (medians):\n", grouped(f.records).c_str());
    print_target("history window <= 3 x floor", f.history_window.median, "ms", window_limit_floors * floor,
                 f.history_window.median / floor, "floor");
    print_target("remove ticked <= 3 x floor", f.remove_ticked.median, "ms", window_limit_floors * floor,
                 f.remove_ticked.median / floor, "floor");
    print_target("combine <= 3 x floor", f.combine.median, "ms", window_limit_floors * floor, f.combine.median / floor,
                 "floor");
    // For example, an empty window of 40 ms and a floor of 100 ms give 160 ms; a start-up of 150
    // ms then prints 0.94 and is met.
    const double start_limit = start_up_empty_windows * f.empty_window.median + floor;
    print_target("start-up <= 1.5 x empty window + floor", f.start_up.median, "ms", start_limit,
                 f.start_up.median / start_limit, "the limit");
    // Peak lines appear only when memory was measured for this size; both peak targets are skipped
    // otherwise.
    if (f.peak) {
        const double mb = megabytes(f.peak->open_kb);
        print_target("peak memory <= 150 MB", mb, "MB", peak_limit_mb, mb / peak_limit_mb, "the limit");
    }
    print_target("read + list <= 4 x scan", f.read.median, "ms", read_limit_scans * f.scan.median,
                 f.read.median / f.scan.median, "scan");
    // For example, read + list at 50 ms and toolkit rows at 30 ms give 130 ms.
    const double window_limit = history_window_limit_reads * f.read.median + f.toolkit_rows.median;
    print_target("history window <= 2 x (read + list) + toolkit rows", f.history_window.median, "ms", window_limit,
                 f.history_window.median / window_limit, "the limit");
    // The same combine and remove medians were judged against 3 x floor above; this 1.3 x limit is
    // stricter, so one can fail while the other is met.
    print_target("combine <= 1.3 x (read + write)", f.combine.median, "ms", action_limit_floors * floor,
                 f.combine.median / floor, "floor");
    print_target("remove ticked <= 1.3 x (read + write)", f.remove_ticked.median, "ms", action_limit_floors * floor,
                 f.remove_ticked.median / floor, "floor");
    print_target("search keystroke <= one frame (16.7 ms)", f.search.median, "ms", frame_ms, f.search.median / frame_ms,
                 "frame");
    print_target("search keystroke <= 2 x plain search", f.search.median, "ms",
                 search_limit_plain * f.plain_search.median, f.search.median / f.plain_search.median, "plain");
    print_target("sort by title <= 3 x (read + list)", f.sort_title.median, "ms", sort_limit_reads * f.read.median,
                 f.sort_title.median / f.read.median, "read");
    print_target("reverse sort <= 3 x (read + list)", f.sort_reverse.median, "ms", sort_limit_reads * f.read.median,
                 f.sort_reverse.median / f.read.median, "read");
    if (f.peak) {
        const double grown = megabytes(f.peak->open_kb - f.peak->before_kb);
        const double file = megabytes(f.peak->file_bytes);
        print_target("peak memory above the program's own <= 2.5 x file", grown, "MB", peak_growth_limit_files * file,
                     grown / file, "file");
    }
}

void print_per_key_target(const Figures& f) {
    // The caller guarantees per_key_reads is set. For example, 2,000 ms of per-key reads over a 15
    // ms listing is 133 x.
    const double speed_up = f.per_key_reads->median / f.listing.median;
    std::printf("\nTarget at %s records (medians):\n", grouped(f.records).c_str());
    // The verdict uses the unrounded value, so 99.6 prints as "100 x faster" yet reads NOT met.
    std::printf("  %-52s %10.2f ms  per-key reads %10.2f ms  %6.0f x faster  %s\n",
                "program >= 100 x faster than per-key reads", f.listing.median, f.per_key_reads->median, speed_up,
                verdict(speed_up >= speed_up_wanted));
}

} // namespace

// Prints, in order, the fixed description, the table, the peak blocks and then the targets. Sizes
// absent from `all` silently lose their targets.
void print_report(const std::vector<Figures>& all, const Settings& settings) {
    std::printf("Lorvane benchmark: the program's own code paths on the offscreen platform, 50 links in the data "
                "file,\nbeside the machine's own limits.\n");
    // Pluralizes "run" by count, so a count of 1 prints "1 run".
    std::printf("Times in ms: the median of %d run%s after one warm-up run, then the shortest and the longest run\n"
                "(per-key reads: %d run%s, no warm-up). The figures a target compares are taken in turn, one run of\n"
                "each after the other in every round: read + list, history window, toolkit rows, the sorts, write,\n"
                "remove ticked and combine; search keystroke and plain search; at the link lists, the link manager\n"
                "and toolkit rows; the two imports of one host; read + list, write, the imports and storing links.\n"
                "A case writes the data file anew before its run when the case before it changed the file.\n",
                settings.repetitions, settings.repetitions == 1 ? "" : "s", settings.per_key_repetitions,
                settings.per_key_repetitions == 1 ? "" : "s");
    std::printf(
        "scan: the file's bytes read from the page cache into one buffer and their line ends counted;\n"
        "write: a file of the same bytes replaced in the Data folder as a crash-safe replace must at the\n"
        "  least: written to a new file, flushed (fsync), renamed over the old one, the folder flushed;\n"
        "read + list: the program's one read and parse of the file with the history's key listing;\n"
        "floor = read + list + write, summed run by run;\n"
        "listing: the history list's rows by the history window's own fill; per-key reads: the same rows\n"
        "  with the file read and parsed once per key, as the original algorithm does;\n"
        "history window: construction to the list painted; toolkit rows: a table view of the list's size in a\n"
        "  dialog of the window's size, over a plain model of the same rows (GBK texts converted in data(), as\n"
        "  the program's list does), construction to painted;\n"
        "remove ticked: 1,000 ticked records (all in a smaller history) up to the list painted again;\n"
        "search keystroke: the history window's search field from empty to a show's name, up to the list painted\n"
        "  with the rows found; plain search: a loop over the same rows' date, title and address texts that\n"
        "  looks for the same GBK text with std::string_view::find;\n"
        "sort by title: a click on the title's header, up to the list painted; reverse sort: the second click;\n"
        "start-up: the main window to painted, the announcement fetched from a closed port or from a silent\n"
        "  server (it accepts and never answers); empty window: a bare window of the main window's size.\n\n");
    print_table(all);
    for (const Figures& f : all) {
        if (f.peak) {
            print_peak(*f.peak);
        }
    }
    for (const Figures& f : all) {
        if (f.records == target_size) {
            print_window_targets(f);
        }
    }
    for (const Figures& f : all) {
        // Checking per_key_reads here guards the dereference inside print_per_key_target.
        if (f.records == per_key_size && f.per_key_reads) {
            print_per_key_target(f);
        }
    }
}

void print_links(const LinkFigures& f) {
    std::printf("\nLink lists (medians; min – max):\n");
    // Formats the row's name into 95 characters at most, then prints the spread's median, min and
    // max in fixed columns.
    const auto line = [](const Spread& s, const char* format, auto... args) {
        char name[96];
        std::snprintf(name, sizeof name, format, args...);
        std::printf("  %-60s %10.2f ms  %10.2f–%-10.2f\n", name, s.median, s.min, s.max);
    };
    const std::string links = grouped(f.links);
    const std::string records = grouped(f.records);
    line(f.link_manager, "link manager, %s links, to painted", links.c_str());
    line(f.toolkit_rows, "toolkit rows, %s rows", links.c_str());
    // Integer halving: an import of 5,001 lines is labeled 2,500 for the half.
    line(f.import_half, "import of %s lines of one host, 1,000 records", grouped(f.import_lines / 2).c_str());
    line(f.import_whole, "import of %s lines of one host, 1,000 records", grouped(f.import_lines).c_str());
    line(f.floor, "read + list + write, %s records", records.c_str());
    line(f.import_long_history, "import of %s lines, %s records", grouped(f.import_lines).c_str(), records.c_str());
    line(f.import_json_long_history, "import of a %s-entry JSON list, %s records", grouped(f.import_lines).c_str(),
         records.c_str());
    line(f.store_long_history, "storing %s links, %s records", grouped(f.stored_links).c_str(), records.c_str());
    std::printf("\nTargets (medians):\n");
    // This is the long history's floor, not the 1,000-record file that import_half and
    // import_whole use.
    const double floor = f.floor.median;
    print_target("link manager <= 2 x toolkit rows", f.link_manager.median, "ms",
                 link_manager_limit_rows * f.toolkit_rows.median, f.link_manager.median / f.toolkit_rows.median,
                 "rows");
    print_target("import, long history <= 1.3 x (read + write)", f.import_long_history.median, "ms",
                 action_limit_floors * floor, f.import_long_history.median / floor, "floor");
    print_target("import JSON list, long history <= 1.3 x (read + write)", f.import_json_long_history.median, "ms",
                 action_limit_floors * floor, f.import_json_long_history.median / floor, "floor");
    print_target("store links, long history <= 1.3 x (read + write)", f.store_long_history.median, "ms",
                 action_limit_floors * floor, f.store_long_history.median / floor, "floor");
    // Doubling the lines may cost up to 2.5 x the half import's time, for example 100 ms against
    // 250 ms.
    print_target("import, twice the lines <= 2.5 x", f.import_whole.median, "ms",
                 import_growth_limit * f.import_half.median, f.import_whole.median / f.import_half.median, "half");
}

void print_checks(const CheckTimes& times, int repetitions) {
    const double stall_ms = static_cast<double>(check_stall_limit_s) * ms_per_s;
    const auto page_ms = static_cast<double>(check_page_delay_ms);
    std::printf("\nLink checks beside a combine: %d links, every other one at a server that never answers, a stall\n"
                "limit of %.0f ms; a combine started right after them, its page answering after %.0f ms. Medians of\n"
                "%d run%s (checks %.2f–%.2f ms, title %.2f–%.2f ms):\n",
                checked_links, stall_ms, page_ms, repetitions, repetitions == 1 ? "" : "s", times.checks.min,
                times.checks.max, times.title.min, times.title.max);
    print_target("all checks answered <= 1.2 x the stall limit", times.checks.median, "ms",
                 checks_limit_stalls * stall_ms, times.checks.median / stall_ms, "stall");
    print_target("title recorded <= 1.2 x the page's answer time", times.title.median, "ms",
                 title_limit_pages * page_ms, times.title.median / page_ms, "page");
}

void print_probe(const ProbeFigures& f) {
    std::printf("\nPlay check (lorvane-probe), pages of a local server whose player asks for its playlist %d ms\n"
                "after the load. Medians of %d runs, each from the start of the program to its end or to the\n"
                "page's first request:\n",
                probe_player_delay_ms, f.repetitions);
    // Pointers into f, valid only while f lives, which covers this call.
    const std::pair<const char*, const Spread*> figures[] = {
        {"one working link", &f.one_link},
        {"eight working links at once", &f.eight_links},
        {"probe: start to first request", &f.probe_first_request},
        {"bare QWebEnginePage: start to first request", &f.bare_first_request},
    };
    for (const auto& [name, spread] : figures) {
        std::printf("  %-52s %10.2f ms  (shortest %.2f, longest %.2f)\n", name, spread->median, spread->min,
                    spread->max);
    }
    const double one = f.one_link.median;
    print_target("eight links at once <= 2.5 x one link", f.eight_links.median, "ms", probe_links_limit * one,
                 f.eight_links.median / one, "one link");
    // Each ratio divides by its reference median; a zero reference median prints inf or nan.
    const double bare = f.bare_first_request.median;
    print_target("probe's first request <= 1.5 x a bare page's", f.probe_first_request.median, "ms",
                 probe_start_limit * bare, f.probe_first_request.median / bare, "bare page");
    // The summed PSS comes in kB and goes through the kB overload, so 300 MB is 292,968.75 kB.
    const double mb = megabytes(f.peak_pss_kb);
    print_target("peak summed PSS, four pages <= 300 MB", mb, "MB", probe_pss_limit_mb, mb / probe_pss_limit_mb,
                 "the limit");
}

void print_stall(const Stall& stall) {
    std::printf("\nGUI stall: the longest gap between 20 ms ticks of the GUI thread, %s records in the data file:\n",
                grouped(stall.records).c_str());
    // The braced list deduces std::initializer_list<std::pair<const char*, double>>, so both rows
    // share one printf format.
    for (const auto& [name, ms] : {std::pair{"start-up, silent announcement server", stall.start_up_ms},
                                   std::pair{"combine, page answering after 5 s", stall.combine_ms}}) {
        std::printf("  %-40s %10.2f ms  limit %10.2f ms  %6.2f x the limit   %s\n", name, ms, stall_limit_ms,
                    ms / stall_limit_ms, verdict(ms <= stall_limit_ms));
    }
    // The idle gap is a reference only: it has no limit and no verdict.
    std::printf("  %-40s %10.2f ms  (the machine's own floor: only the timer, watched as long)\n",
                "idle event loop, 6 s", stall.idle_ms);
}

} // namespace lorvane::bench
