// Checking many links while half of their servers keep silent, with a combine started right after
// the checks: the checks end within one stall time, and the combine's title does not wait for them.

#include "cases.h"
#include "local_server.h"
#include "measure.h"

#include "store/data_file.h"
#include "store/link_check.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/services.h"
#include "ui/links/link_manager.h"
#include "ui/main/main_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <string>

namespace lorvane::bench {

namespace {

using namespace Qt::Literals::StringLiterals;

// Every case waits for its answers at most this long before it gives up on the run.
constexpr int patience_ms = 60000;
// The moment of the first combine's record; each run records one second later.
constexpr std::time_t first_opening = 1700000000;

// A data file of checked_links links, every other one at the silent server, the rest at the answering one,
// and the selector on the first link.
Text links_file(const SlowServer& silent, const SlowServer& answering) {
    Text file = "[" + gbk("可选组合链接") + "]\r\n";
    for (int i = 0; i < checked_links; ++i) {
        const SlowServer& server = i % 2 == 0 ? silent : answering;
        file += "link" + std::to_string(i) + "=" + server.address("/check?u=") + "\r\n";
    }
    return file + "[" + gbk("组合框配置") + "]\r\n" + gbk("默认选中项") + "=0\r\n";
}

// How the checks ended: the links found alive and those that timed out.
void count_results(const DataFile& data, int& alive, int& timed_out) {
    alive = 0;
    timed_out = 0;
    const DataSnapshot snapshot = DataSnapshot::load(data);
    for (int i = 0; i < checked_links; ++i) {
        const auto result = parse_link_check(snapshot.read_entry(link_check_section(), "link" + std::to_string(i)));
        if (result && result->alive()) {
            ++alive;
        } else if (result && result->reason == gbk("超时")) {
            ++timed_out;
        }
    }
}

} // namespace

CheckTimes time_checks_beside_combine(int repetitions) {
    const SlowServer silent(true, std::chrono::milliseconds(0));
    const SlowServer answering(false, std::chrono::milliseconds(0));
    const SlowServer page(false, std::chrono::milliseconds(check_page_delay_ms));
    QTemporaryDir folder;
    QFile file(folder.filePath(u"Data/URL.ini"_s));
    const Text bytes = links_file(silent, answering);
    if (!folder.isValid() || !QDir(folder.path()).mkpath(u"Data"_s) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        fail("cannot write the links' data file");
    }
    file.close();

    HttpSettings settings;
    settings.stall_timeout_s = check_stall_limit_s;
    BackgroundFetcher fetcher(settings);
    Services services = services_answering_at_once(QFile::encodeName(folder.path()).toStdString());
    services.fetch = fetcher.as_fetcher();
    std::time_t next_opening = first_opening;
    services.clock = [&next_opening] { return next_opening; };
    MainWindow main(services);
    paste_after_start_up(main, fetcher, page.address("/title"));

    std::vector<double> checks;
    std::vector<double> titles;
    for (int run = 0; run < repetitions; ++run) {
        ++next_opening;
        LinkManagerWindow manager(services, main);
        const Stopwatch watch;
        manager.check_all_links();
        main.combine_and_open();
        double title_ms = -1;
        run_until(
            [&] {
                if (title_ms < 0 && main.pending_openings() == 0) {
                    title_ms = watch.elapsed_ms();
                }
                return title_ms >= 0 && manager.checks_running() == 0;
            },
            patience_ms);
        checks.push_back(watch.elapsed_ms());
        titles.push_back(title_ms);
        int alive = 0;
        int timed_out = 0;
        count_results(services.data, alive, timed_out);
        const Text record = services.data.read_entry(history_section(), format_timestamp(next_opening));
        if (manager.checks_running() != 0 || alive != checked_links / 2 || timed_out != checked_links / 2 ||
            !record.starts_with("slow page|")) {
            fail("the checks or the combine beside them did not end as they should");
        }
    }
    return {spread_of(checks), spread_of(titles)};
}

} // namespace lorvane::bench
