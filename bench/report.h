#pragma once

// The benchmark's printed table and the targets with their ratios.

#include "measure.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace lorvane::bench {

struct Peak {
    std::size_t records = 0;
    std::size_t file_bytes = 0;
    long before_kb = 0; // VmHWM after a main window over the links alone, before any over the file
    long open_kb = 0;   // VmHWM once the main window and the history window over the file were painted
};

// One size's figures, in milliseconds.
struct Figures {
    std::size_t records = 0;
    std::size_t file_bytes = 0;
    Spread scan;  // the machine: the file read from the page cache, its line ends counted
    Spread write; // the machine: a file of the same bytes written and flushed to the disk
    Spread read;  // the program: one read and parse of the file with the history's key listing
    Spread floor; // read + write, summed run by run
    Spread listing;
    std::optional<Spread> per_key_reads;
    Spread history_window;
    Spread toolkit_rows;
    Spread remove_ticked;
    Spread search;        // one keystroke in the history's search field, to the list painted
    Spread plain_search;  // the machine: the same rows' texts searched for the same text by a plain loop
    Spread sort_title;    // a click on the title's header, to painted
    Spread sort_reverse;  // the second click, reversing
    Spread combine;
    Spread start_up;
    Spread start_up_silent;
    Spread empty_window;
    std::optional<Peak> peak;
};

struct Settings {
    int repetitions = 0;
    int per_key_repetitions = 0;
};

// The longest gaps between 20 ms ticks of the GUI thread while the network keeps the program waiting.
struct Stall {
    std::size_t records = 0; // of the data file the windows were given
    double start_up_ms = 0;  // start-up against a silent announcement server
    double combine_ms = 0;   // a combine whose page answers after five seconds
    double idle_ms = 0;      // an idle event loop over as long as the combine was watched
};

// Long link lists, in milliseconds.
struct LinkFigures {
    std::size_t links = 0;           // in the link manager's file (a history of 1,000 records beside them)
    Spread link_manager;             // the link manager opened over them, to painted
    Spread toolkit_rows;             // the toolkit's own rows, as many as the links
    std::size_t import_lines = 0;    // the larger import; the smaller is half of it
    Spread import_half;              // into a file of 1,000 records
    Spread import_whole;             // the same, twice the lines
    std::size_t records = 0;         // of the long history the next three write
    Spread floor;                    // its read + list + write
    Spread import_long_history;      // the larger import into it
    Spread import_json_long_history; // a JSON list of as many entries into it
    std::size_t stored_links = 0;
    Spread store_long_history;       // store_links of that many links into it
};

void print_links(const LinkFigures& f);

// Prints the stall figures and their target.
void print_stall(const Stall& stall);

// The link checks beside a combine: 100 links, every other one at a server that accepts and never
// answers, checked through the link manager with a 2 s stall limit; the combine, started right after
// the checks, fetches a page that answers after 300 ms.
inline constexpr int checked_links = 100;
inline constexpr long check_stall_limit_s = 2;
inline constexpr int check_page_delay_ms = 300;
struct CheckTimes {
    Spread checks; // from "检测全部链接" until every check has answered
    Spread title;  // from the same moment until the combine's record holds the page's title
};

// Prints the two figures of the checks and their targets.
void print_checks(const CheckTimes& times, int repetitions);

// The player of the play check's pages asks for its playlist this long after the load.
inline constexpr int probe_player_delay_ms = 300;
// The play check, lorvane-probe, from its start to its end, each median of `repetitions` runs.
struct ProbeFigures {
    int repetitions = 0;
    Spread one_link;            // one working page checked
    Spread eight_links;         // eight working pages checked at once (four pages load at a time)
    Spread probe_first_request; // from the probe's start to the page's first request
    Spread bare_first_request;  // the same for a bare QWebEnginePage in a program of its own
    long peak_pss_kb = 0;       // summed PSS of the probe and its engine's processes, four pages open
};

// Prints the probe's figures and their targets.
void print_probe(const ProbeFigures& f);

// Prints the table of all sizes with each figure's median, shortest and longest run, the peak memory
// and every target with its ratio and whether it is met. The window targets are judged at 100,000
// records and the per-key comparison at 10,000, when those sizes were measured; every target judges
// medians.
void print_report(const std::vector<Figures>& all, const Settings& settings);

} // namespace lorvane::bench
