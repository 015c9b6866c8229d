// The cases with windows: the history window, removing ticked records, combine-and-open, the main
// window's start-up and a bare window, and the peak memory with the history window open. All run
// offscreen and wait for the real paint.

#include "cases.h"
#include "data_files.h"
#include "local_server.h"
#include "measure.h"

#include "store/data_file.h"
#include "ui/history/history_window.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/check_list.h"
#include "ui/kit/message_box.h"
#include "ui/kit/services.h"
#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"
#include "web/web.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace lorvane::bench {

namespace {

constexpr std::size_t ticked_records = 1000;
// The main window's client area, for the bare window that stands beside it.
constexpr QSize main_client_size{696, 288};

constexpr std::string_view titled_page = "<html><head><meta charset=\"utf-8\"><title>庆余年 第12集 | 腾讯视频</title>"
                                         "</head><body></body></html>";

std::size_t browser_openings = 0;

} // namespace

QTableView& history_list(HistoryWindow& window) {
    auto* const list = window.findChild<QTableView*>(u"历史记录超级列表框"_s);
    if (list == nullptr) {
        fail("the history window has no list");
    }
    return *list;
}

QWidget& list_viewport(HistoryWindow& window) {
    return *history_list(window).viewport();
}

void show_painted(HistoryWindow& window) {
    const PaintProbe probe(list_viewport(window));
    window.show();
    wait_until_painted(probe);
}

Services services_answering_at_once(const Text& program_folder) {
    Services services = real_services(program_folder, {});
    constexpr long ok_status = 200;
    services.fetch = [](const Text&, QObject&, const std::function<void(const HttpResponse&)>& done) {
        done(HttpResponse{ok_status, Bytes{std::string(titled_page)}});
    };
    services.open_browser = [](const Text&) { ++browser_openings; };
    services.announcement_endpoint = closed_local_address();
    return services;
}

namespace {

// A main window over the folder's file, for the windows a case opens from it.
struct MainOver {
    explicit MainOver(const ProgramFolder& folder) : services(services_answering_at_once(folder.path())) {}
    Services services;
    MainWindow main{services};
};

} // namespace

Run history_window_run(const ProgramFolder& folder) {
    const auto over = std::make_shared<MainOver>(folder);
    return [&folder, over] {
        folder.restore_if_changed();
        const Stopwatch watch;
        const auto window = std::make_unique<HistoryWindow>(over->services, over->main);
        show_painted(*window);
        const double ms = watch.elapsed_ms();
        if (window->records().row_count() != static_cast<int>(folder.records())) {
            fail("the history window does not list every record");
        }
        return ms;
    };
}

Spread time_history_window(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, history_window_run(folder));
}

Run remove_ticked_run(const ProgramFolder& folder) {
    const auto over = std::make_shared<MainOver>(folder);
    const std::size_t ticked = std::min(ticked_records, folder.records());
    return [&folder, over, ticked] {
        folder.restore();
        const auto window = std::make_unique<HistoryWindow>(over->services, over->main);
        show_painted(*window);
        // Spread over the whole list, so that no two ticked rows are neighbours in a long history.
        const std::size_t step = folder.records() / ticked;
        for (std::size_t i = 0; i < ticked; ++i) {
            window->records().set_ticked(static_cast<int>(i * step), true);
        }
        drain_events();
        const PaintProbe probe(list_viewport(*window));
        MessageBox::setNextAnswer(MessageBox::Ok);

        const Stopwatch watch;
        window->remove_ticked_records();
        wait_until_painted(probe);
        const double ms = watch.elapsed_ms();

        if (window->records().row_count() != static_cast<int>(folder.records() - ticked)) {
            fail("removing the ticked records left the wrong rows");
        }
        return ms;
    };
}

Spread time_remove_ticked(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, remove_ticked_run(folder));
}

namespace {

// The main window of the combine, with a clock that the runs move on.
struct CombineWindow {
    explicit CombineWindow(const ProgramFolder& folder) : services(clocked(folder)) {}
    CombineWindow(const CombineWindow&) = delete;
    CombineWindow& operator=(const CombineWindow&) = delete;

    Services clocked(const ProgramFolder& folder) {
        Services clocked = services_answering_at_once(folder.path());
        clocked.clock = [this] { return now; };
        return clocked;
    }

    std::time_t now = after_generated_history();
    Services services;
    MainWindow main{services};
};

} // namespace

Run combine_run(const ProgramFolder& folder) {
    folder.restore();
    const auto combine = std::make_shared<CombineWindow>(folder);
    auto* const address_edit = combine->main.findChild<QPlainTextEdit*>(u"编辑框1"_s);
    if (address_edit == nullptr) {
        fail("the main window has no address box");
    }
    address_edit->setPlainText(to_qstring(sample_page_address()));
    return [&folder, combine] {
        // A new second for every run, so that each run adds a record as a user's click does.
        ++combine->now;
        const std::size_t openings_before = browser_openings;
        const Stopwatch watch;
        combine->main.combine_and_open();
        const double ms = watch.elapsed_ms();
        const bool recorded = !folder.data().read_entry(history_section(), format_timestamp(combine->now)).empty();
        if (browser_openings != openings_before + 1 || !recorded) {
            fail("combine-and-open did not open the browser or record the opening");
        }
        return ms;
    };
}

Spread time_combine(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, combine_run(folder));
}

namespace {

// The main window from construction to painted, its announcement fetched from `announcement` by the
// real client in the background, as the program fetches it. When `announcement_waits`, the fetch must
// still be waiting once the window is painted: the server holds it.
Spread time_start_up_against(const ProgramFolder& folder, int repetitions, const Text& announcement,
                             bool announcement_waits) {
    folder.restore();
    BackgroundFetcher fetcher;
    Services services = services_answering_at_once(folder.path());
    services.fetch = fetcher.as_fetcher();
    services.announcement_endpoint = announcement;
    return median_of_runs(repetitions, [&] {
        const Stopwatch watch;
        const auto main = std::make_unique<MainWindow>(services);
        const PaintProbe probe(*main);
        main->show();
        wait_until_painted(probe);
        const double ms = watch.elapsed_ms();
        if (announcement_waits && fetcher.pending() != 1) {
            fail("the announcement fetch was not left waiting by the silent server");
        }
        return ms;
    });
}

} // namespace

Spread time_start_up(const ProgramFolder& folder, int repetitions) {
    return time_start_up_against(folder, repetitions, closed_local_address(), false);
}

Spread time_start_up_silent(const ProgramFolder& folder, int repetitions) {
    const SlowServer silent(true, std::chrono::milliseconds(0));
    return time_start_up_against(folder, repetitions, silent.address("/rjsm.php"), true);
}

Spread time_empty_window(int repetitions) {
    return median_of_runs(repetitions, [] {
        const Stopwatch watch;
        const auto window = std::make_unique<QWidget>();
        window->resize(main_client_size);
        const PaintProbe probe(*window);
        window->show();
        wait_until_painted(probe);
        return watch.elapsed_ms();
    });
}

long peak_with_history_window(const Text& folder_path, long& before_kb) {
    {
        // The toolkit's fonts, styles and window machinery are loaded once by any first window; over a
        // file of links alone, so that nothing of the history is in the figure before.
        const ProgramFolder links(generate_links_file(), 0);
        const Services services = services_answering_at_once(links.path());
        const auto warm_up = std::make_unique<MainWindow>(services);
        const PaintProbe probe(*warm_up);
        warm_up->show();
        wait_until_painted(probe);
    }
    drain_events();
    before_kb = peak_resident_kb();
    const Services services = services_answering_at_once(folder_path);
    MainWindow main(services);
    HistoryWindow window(services, main);
    show_painted(window);
    return peak_resident_kb();
}

} // namespace lorvane::bench
