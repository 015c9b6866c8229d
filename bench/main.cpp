// lorvane_bench: times the program's own code paths over data files with long histories and prints
// one table with the targets the program must meet.
//
//   lorvane_bench [--sizes 1000,10000,100000] [--repetitions 7] [--per-key-repetitions 3]
//   lorvane_bench --only combine --sizes 100000 --repetitions 30     (one case alone, for a profiler)
//   lorvane_bench --only checks --repetitions 3    (the link checks beside a combine, with their targets)
//   lorvane_bench --write-data-file 100000 DIR    (DIR/Data/URL.ini, to try the program or a profiler on)
//
// It runs on the offscreen platform. The peak memory of the 100,000-record history window is read in
// a child run of this program (--peak-history <folder>), so that no earlier case raises it.
// The machine's own limits (scan, write) are measured in the same run as the program's figures, so
// that the targets compare figures of one machine under one load.

#include "cases.h"
#include "data_files.h"
#include "report.h"

#include "platform/memory.h"
#include "ui/kit/look.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace lorvane::bench;
using lorvane::Text;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::size_t per_key_size = 10000;
constexpr std::size_t peak_size = 100000;
// The stall is a matter of the network, not of the file: an ordinary history of a thousand records.
constexpr std::size_t stall_size = 1000;
// Long link lists: a list a user builds by importing others' lists, beside an ordinary history, and
// the imports that build it.
constexpr std::size_t long_link_list = 20000;
constexpr std::size_t ordinary_history = 1000;
constexpr std::size_t import_lines = 20000;
constexpr std::size_t stored_links = 3000;
// Each run of the link checks takes a stall time of 2 s.
constexpr int checks_repetitions = 3;
// Each run of the play check starts the web engine once or twice.
constexpr int probe_repetitions = 5;

struct Options {
    std::vector<std::size_t> sizes{1000, 10000, 100000};
    int repetitions = 7;
    int per_key_repetitions = 3;
    QString peak_folder; // set in the child run
    QString only;        // one case alone
    std::size_t write_records = 0;
    QString write_folder;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: lorvane_bench [--sizes N,N,...] [--repetitions N] [--per-key-repetitions N]\n"
                         "                     [--only scan|write|floor|listing|per-key-reads|history|toolkit-rows|\n"
                         "                             remove|search|plain-search|sort|reverse-sort|\n"
                         "                             combine|start-up|start-up-silent|empty|\n"
                         "                             stall-start-up|stall-combine|link-manager|import|import-json|\n"
                         "                             store-links|link-lists|checks|probe]\n"
                         "       lorvane_bench --write-data-file RECORDS FOLDER\n");
    std::exit(EXIT_FAILURE);
}

Options parse(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            usage();
        }
        const QString value = arguments[++i];
        bool ok = true;
        if (name == u"--sizes") {
            options.sizes.clear();
            for (const QString& size : value.split(u',')) {
                options.sizes.push_back(size.toULongLong(&ok));
                ok = ok && options.sizes.back() > 0;
            }
        } else if (name == u"--repetitions") {
            options.repetitions = value.toInt(&ok);
            ok = ok && options.repetitions > 0;
        } else if (name == u"--per-key-repetitions") {
            options.per_key_repetitions = value.toInt(&ok);
            ok = ok && options.per_key_repetitions > 0;
        } else if (name == u"--only") {
            options.only = value;
        } else if (name == u"--write-data-file" && i + 1 < arguments.size()) {
            options.write_records = value.toULongLong(&ok);
            options.write_folder = arguments[++i];
        } else if (name == u"--peak-history") {
            options.peak_folder = value;
        } else {
            ok = false;
        }
        if (!ok) {
            usage();
        }
    }
    return options;
}

// The same program in a process of its own, over the folder's file; false when it failed.
bool measure_peak(const ProgramFolder& folder, Peak& peak) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-history"), QString::fromStdString(folder.path())});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        return false;
    }
    const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).split(u' ');
    if (figures.size() != 2) {
        return false;
    }
    peak.records = folder.records();
    peak.file_bytes = folder.file_bytes();
    peak.before_kb = figures[0].toLong();
    peak.open_kb = figures[1].toLong();
    return peak.open_kb > 0;
}

Figures measure(std::size_t records, const Options& options) {
    std::fprintf(stderr, "lorvane_bench: %zu records...\n", records);
    const ProgramFolder folder(records);
    Figures f;
    f.records = records;
    f.file_bytes = folder.file_bytes();
    f.scan = time_scan(folder, options.repetitions);
    {
        // What the window targets compare, in turn.
        const std::vector<std::vector<double>> times = times_in_turn(
            options.repetitions,
            {read_and_list_run(folder), history_window_run(folder), toolkit_rows_run(folder), history_sort_run(folder),
             history_reverse_run(folder), machine_write_run(folder), remove_ticked_run(folder), combine_run(folder)});
        f.read = spread_of(times[0]);
        f.history_window = spread_of(times[1]);
        f.toolkit_rows = spread_of(times[2]);
        f.sort_title = spread_of(times[3]);
        f.sort_reverse = spread_of(times[4]);
        f.write = spread_of(times[5]);
        f.floor = spread_of(summed(times[0], times[5]));
        f.remove_ticked = spread_of(times[6]);
        f.combine = spread_of(times[7]);
    }
    {
        const std::vector<std::vector<double>> times =
            times_in_turn(options.repetitions, {history_filter_run(folder), plain_search_run(folder)});
        f.search = spread_of(times[0]);
        f.plain_search = spread_of(times[1]);
    }
    f.listing = time_window_listing(folder, options.repetitions);
    if (records == per_key_size) {
        if (!listings_agree(folder)) {
            std::fprintf(stderr, "lorvane_bench: the two ways of listing the history disagree\n");
            std::exit(EXIT_FAILURE);
        }
        f.per_key_reads = time_per_key_listing(folder, options.per_key_repetitions);
    }
    f.start_up = time_start_up(folder, options.repetitions);
    f.start_up_silent = time_start_up_silent(folder, options.repetitions);
    f.empty_window = time_empty_window(options.repetitions);
    if (records == peak_size) {
        folder.restore();
        Peak peak;
        if (!measure_peak(folder, peak)) {
            std::fprintf(stderr, "lorvane_bench: the peak-memory run failed\n");
            std::exit(EXIT_FAILURE);
        }
        f.peak = peak;
    }
    return f;
}

LinkFigures measure_links(const Options& options) {
    std::fprintf(stderr, "lorvane_bench: long link lists...\n");
    LinkFigures f;
    f.links = long_link_list;
    {
        const ProgramFolder links(generate_data_file_with_links(ordinary_history, long_link_list - link_count),
                                  ordinary_history);
        const ProgramFolder rows(long_link_list);
        const std::vector<std::vector<double>> times =
            times_in_turn(options.repetitions, {link_manager_run(links), toolkit_rows_run(rows)});
        f.link_manager = spread_of(times[0]);
        f.toolkit_rows = spread_of(times[1]);
    }
    f.import_lines = import_lines;
    {
        const ProgramFolder ordinary(ordinary_history);
        const std::vector<std::vector<double>> times = times_in_turn(
            options.repetitions, {import_run(ordinary, import_lines / 2), import_run(ordinary, import_lines)});
        f.import_half = spread_of(times[0]);
        f.import_whole = spread_of(times[1]);
    }
    f.records = peak_size;
    f.stored_links = stored_links;
    const ProgramFolder long_history(peak_size);
    // What the floor targets compare, in turn.
    const std::vector<std::vector<double>> times = times_in_turn(
        options.repetitions,
        {read_and_list_run(long_history), machine_write_run(long_history), import_run(long_history, import_lines),
         import_run(long_history, import_lines, ImportFile::json_list), store_links_run(long_history, stored_links)});
    f.floor = spread_of(summed(times[0], times[1]));
    f.import_long_history = spread_of(times[2]);
    f.import_json_long_history = spread_of(times[3]);
    f.store_long_history = spread_of(times[4]);
    return f;
}

bool write_data_file(std::size_t records, const QString& folder) {
    const Text bytes = generate_data_file(records);
    QFile file(folder + u"/Data/URL.ini"_s);
    const auto size = static_cast<qint64>(bytes.size());
    return QDir(folder).mkpath(u"Data"_s) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), size) == size;
}

// The figure of a case that is watched once.
Spread once(double ms) {
    return {ms, ms, ms};
}

// One case alone over each size, so that a profiler sees nothing else.
void run_only(const Options& options) {
    struct Case {
        QString name;
        Spread (*run)(const ProgramFolder&, int);
        bool repeated = true; // false: one watched run, whose figure is the longest gap
    };
    const std::vector<Case> cases{
        {QStringLiteral("scan"), time_scan},
        {QStringLiteral("write"), time_machine_write},
        {QStringLiteral("floor"),
         [](const ProgramFolder& folder, int repetitions) { return time_floor(folder, repetitions).total; }},
        {QStringLiteral("listing"), time_window_listing},
        {QStringLiteral("per-key-reads"), time_per_key_listing},
        {QStringLiteral("history"), time_history_window},
        {QStringLiteral("toolkit-rows"), time_toolkit_rows},
        {QStringLiteral("remove"), time_remove_ticked},
        {QStringLiteral("search"), time_history_filter},
        {QStringLiteral("plain-search"), time_plain_search},
        {QStringLiteral("sort"), time_history_sort},
        {QStringLiteral("reverse-sort"), time_history_reverse},
        {QStringLiteral("combine"), time_combine},
        {QStringLiteral("start-up"), time_start_up},
        {QStringLiteral("start-up-silent"), time_start_up_silent},
        {QStringLiteral("empty"), [](const ProgramFolder&, int repetitions) { return time_empty_window(repetitions); }},
        {QStringLiteral("stall-start-up"),
         [](const ProgramFolder& folder, int) { return once(stall_during_start_up(folder)); }, false},
        {QStringLiteral("stall-combine"),
         [](const ProgramFolder& folder, int) { return once(stall_during_combine(folder)); }, false},
        {QStringLiteral("import"),
         [](const ProgramFolder& folder, int repetitions) { return time_import(folder, import_lines, repetitions); }},
        {QStringLiteral("import-json"),
         [](const ProgramFolder& folder, int repetitions) {
             return time_import(folder, import_lines, repetitions, ImportFile::json_list);
         }},
        {QStringLiteral("store-links"),
         [](const ProgramFolder& folder, int repetitions) {
             return time_store_links(folder, stored_links, repetitions);
         }},
    };
    if (options.only == u"link-manager") {
        // The sizes are numbers of links, beside an ordinary history.
        for (const std::size_t links : options.sizes) {
            const ProgramFolder folder(
                generate_data_file_with_links(ordinary_history, links > link_count ? links - link_count : 0),
                ordinary_history);
            const Spread ms = time_link_manager(folder, options.repetitions);
            std::printf("link-manager at %zu links: %.2f ms (median of %d; shortest %.2f, longest %.2f)\n", links,
                        ms.median, options.repetitions, ms.min, ms.max);
        }
        return;
    }
    const auto found = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == options.only; });
    if (found == cases.end()) {
        usage();
    }
    for (const std::size_t records : options.sizes) {
        const ProgramFolder folder(records);
        const Spread ms = found->run(folder, options.repetitions);
        if (found->repeated) {
            std::printf("%s at %zu records: %.2f ms (median of %d run%s; shortest %.2f, longest %.2f)\n",
                        qPrintable(options.only), records, ms.median, options.repetitions,
                        options.repetitions == 1 ? "" : "s", ms.min, ms.max);
        } else {
            std::printf("%s at %zu records: longest gap %.2f ms\n", qPrintable(options.only), records, ms.median);
        }
    }
}

// The play check's figures, when the probe was built (it needs Qt WebEngine).
void run_probe(int repetitions) {
#ifdef LORVANE_PROBE
    print_probe(time_probe(repetitions));
#else
    (void)repetitions;
    std::printf("\nPlay check: not measured, lorvane-probe was not built (Qt WebEngine is missing)\n");
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    // As the program itself starts.
    lorvane::keep_freed_memory_for_reuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Options options = parse(QCoreApplication::arguments());
    lorvane::apply_program_look();

    if (!options.peak_folder.isEmpty()) {
        long before_kb = 0;
        const long open_kb = peak_with_history_window(options.peak_folder.toStdString(), before_kb);
        std::printf("%ld %ld", before_kb, open_kb);
        return EXIT_SUCCESS;
    }

    if (!options.write_folder.isEmpty()) {
        return write_data_file(options.write_records, options.write_folder) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (options.only == u"checks") {
        print_checks(time_checks_beside_combine(options.repetitions), options.repetitions);
        return EXIT_SUCCESS;
    }
    if (options.only == u"probe") {
        run_probe(options.repetitions);
        return EXIT_SUCCESS;
    }
    if (options.only == u"link-lists") {
        print_links(measure_links(options));
        return EXIT_SUCCESS;
    }
    if (!options.only.isEmpty()) {
        run_only(options);
        return EXIT_SUCCESS;
    }
    std::vector<Figures> all;
    for (const std::size_t records : options.sizes) {
        all.push_back(measure(records, options));
    }
    print_report(all, Settings{options.repetitions, options.per_key_repetitions});
    print_links(measure_links(options));

    std::fprintf(stderr, "lorvane_bench: GUI stall...\n");
    const ProgramFolder stall_folder(stall_size);
    constexpr int idle_watch_ms = 6000;
    print_stall(Stall{stall_size, stall_during_start_up(stall_folder), stall_during_combine(stall_folder),
                      stall_when_idle(idle_watch_ms)});

    std::fprintf(stderr, "lorvane_bench: link checks...\n");
    print_checks(time_checks_beside_combine(checks_repetitions), checks_repetitions);

    std::fprintf(stderr, "lorvane_bench: play check...\n");
    run_probe(probe_repetitions);
    return EXIT_SUCCESS;
}
