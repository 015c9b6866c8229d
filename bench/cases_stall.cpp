// How long the GUI thread goes without handling its events while the network keeps it waiting: the
// longest gap between ticks of a 20 ms timer, during start-up against an announcement server that
// never answers, and during a combine whose page answers after five seconds.

#include "cases.h"
#include "data_files.h"
#include "local_server.h"
#include "measure.h"

#include "store/data_file.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/services.h"
#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace lorvane::bench {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int tick_ms = 20;
constexpr int start_up_watch_ms = 1000;
constexpr auto page_delay = std::chrono::seconds(5);
constexpr int combine_patience_ms = 15000;

// The longest gap between two ticks of a 20 ms timer on the GUI thread, from its start.
class TickGaps {
public:
    TickGaps() {
        timer_.setInterval(tick_ms);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double longest_ms() const { return static_cast<double>(std::max(longest_, clock_.elapsed() - last_)); }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace

double stall_during_start_up(const ProgramFolder& folder) {
    folder.restore();
    const SlowServer silent(true, std::chrono::milliseconds(0));
    BackgroundFetcher fetcher;
    Services services = services_answering_at_once(folder.path());
    services.fetch = fetcher.as_fetcher();
    services.announcement_endpoint = silent.address("/rjsm.php");

    std::unique_ptr<MainWindow> main;
    const TickGaps gaps;
    QTimer::singleShot(0, [&] {
        main = std::make_unique<MainWindow>(services);
        main->show();
    });
    QElapsedTimer watched;
    watched.start();
    run_until([&] { return watched.elapsed() >= start_up_watch_ms; }, start_up_watch_ms);
    const double longest = gaps.longest_ms();
    if (!main || fetcher.pending() != 1) {
        fail("the start-up against a silent server did not leave its announcement fetch waiting");
    }
    return longest;
}

double stall_during_combine(const ProgramFolder& folder) {
    folder.restore();
    const SlowServer slow(false, std::chrono::duration_cast<std::chrono::milliseconds>(page_delay));
    BackgroundFetcher fetcher;
    Services services = services_answering_at_once(folder.path());
    services.fetch = fetcher.as_fetcher();
    services.clock = [] { return after_generated_history(); };
    MainWindow main(services);
    paste_after_start_up(main, fetcher, slow.address("/page"));

    const TickGaps gaps;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        main.combine_and_open();
        clicked = true;
    });
    run_until([&] { return clicked && main.pending_openings() == 0; }, combine_patience_ms);
    const double longest = gaps.longest_ms();
    const Text title = folder.data().read_entry(history_section(), format_timestamp(after_generated_history()));
    if (!title.starts_with("slow page|")) {
        fail("the combine against the slow page did not record its title");
    }
    return longest;
}

void paste_after_start_up(MainWindow& main, const BackgroundFetcher& fetcher, const Text& address) {
    auto* const address_edit = main.findChild<QPlainTextEdit*>(u"编辑框1"_s);
    if (address_edit == nullptr) {
        fail("the main window has no address box");
    }
    address_edit->setPlainText(to_qstring(address));
    // The start-up's own fetch is refused at once (a closed port): only what follows is watched.
    run_until([&] { return fetcher.pending() == 0; }, combine_patience_ms);
    if (fetcher.pending() != 0) {
        fail("the main window's start-up fetch did not end");
    }
}

double stall_when_idle(int watch_ms) {
    const TickGaps gaps;
    QElapsedTimer watched;
    watched.start();
    run_until([&] { return watched.elapsed() >= watch_ms; }, watch_ms);
    return gaps.longest_ms();
}

} // namespace lorvane::bench
