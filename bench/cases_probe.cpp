// The play check: lorvane-probe run as the main program runs it, over pages of a local server whose
// player asks for its playlist a moment after the load, beside a bare QWebEnginePage in a program of
// its own (lorvane_bare_page), the web engine's own floor.

#include "cases.h"
#include "measure.h"

#include "page_server.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace lorvane::bench {

namespace {

using namespace Qt::Literals::StringLiterals;
using test::PageServer;

constexpr int pss_sample_ms = 20;

// The probe's and the bare page's environment: as root Chromium runs only without its sandbox.
QProcessEnvironment engine_environment(const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (::geteuid() == 0) {
        environment.insert(u"LORVANE_PROBE_NO_SANDBOX"_s, u"1"_s);
        environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    }
    // The bare page keeps its caches in the home folder; the probe has its own.
    for (const QString& name : {u"HOME"_s, u"XDG_RUNTIME_DIR"_s, u"XDG_CACHE_HOME"_s, u"XDG_CONFIG_HOME"_s,
                                u"XDG_DATA_HOME"_s}) {
        environment.insert(name, home.path());
    }
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

struct Pages {
    PageServer server;
    int next = 0;
    Pages() {
        server.route("/player", test::html("<html><body><script>setTimeout(function () {"
                                           " var v = document.createElement('video'); v.src = '/v/index.m3u8';"
                                           " document.body.appendChild(v); }, " +
                                           std::to_string(probe_player_delay_ms) + ");</script></body></html>"));
        server.route("/text", test::html("<html><body><h1>解析失败</h1><p>请更换线路</p></body></html>"));
    }
    // A new address each time, so that no run finds another's page in a cache.
    QString address(const char* path) {
        return QString::fromStdString(server.address(path) + "?n=" + std::to_string(next++));
    }
};

// Runs `program` to its end; the milliseconds it took, and its standard output in `output`.
double run_to_end(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                  QByteArray& output) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    const Stopwatch watch;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        fail("the probe or the bare page did not run to its end");
    }
    const double ms = watch.elapsed_ms();
    output = process.readAllStandardOutput();
    return ms;
}

// The probe over `links` working pages, from its start to its end; every page must play.
double time_probe_links(Pages& pages, int links, const QProcessEnvironment& environment) {
    QStringList arguments;
    for (int i = 0; i < links; ++i) {
        arguments << pages.address("/player");
    }
    QByteArray output;
    const double ms = run_to_end(QStringLiteral(LORVANE_PROBE), arguments, environment, output);
    if (output.count("\"verdict\":\"plays\"") != links) {
        fail("a working page did not play in the probe");
    }
    return ms;
}

// From the start of `program` to the server's first request.
double time_to_first_request(Pages& pages, const QString& program, const QStringList& extra,
                             const QProcessEnvironment& environment) {
    pages.server.forget();
    const auto start = std::chrono::steady_clock::now();
    QByteArray output;
    run_to_end(program, extra + QStringList{pages.address("/player")}, environment, output);
    const auto first = pages.server.first_request_at();
    if (!first) {
        fail("the page was never asked for");
    }
    return std::chrono::duration<double, std::milli>(*first - start).count();
}

std::map<int, int> parents() {
    std::map<int, int> parent_of;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2) {
            parent_of[std::stoi(name)] = parent;
        }
    }
    return parent_of;
}

long pss_kb(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> value) {
            return value;
        }
        rollup.ignore(1 << 16, '\n');
    }
    return 0;
}

// The summed PSS of `root` and every process below it.
long tree_pss_kb(int root) {
    const std::map<int, int> parent_of = parents();
    long sum = 0;
    for (const auto& [pid, parent] : parent_of) {
        for (int up = pid; up > 1;) {
            if (up == root) {
                sum += pss_kb(pid);
                break;
            }
            const auto found = parent_of.find(up);
            up = found == parent_of.end() ? 0 : found->second;
        }
    }
    return sum;
}

// The probe over four pages without video, which stay open for their grace time: the highest summed
// PSS of the probe and its engine's processes, sampled every 20 ms.
long peak_pss_kb(Pages& pages, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments;
    for (int i = 0; i < 4; ++i) {
        arguments << pages.address("/text");
    }
    process.start(QStringLiteral(LORVANE_PROBE), arguments);
    if (!process.waitForStarted(-1)) {
        fail("the probe did not start");
    }
    const auto pid = static_cast<int>(process.processId());
    long peak = 0;
    while (!process.waitForFinished(pss_sample_ms)) {
        peak = std::max(peak, tree_pss_kb(pid));
    }
    if (process.readAllStandardOutput().count("\"verdict\":\"no-video\"") != 4) {
        fail("the probe did not answer the four pages without video");
    }
    return peak;
}

} // namespace

ProbeFigures time_probe(int repetitions) {
    QTemporaryDir home;
    const QProcessEnvironment environment = engine_environment(home);
    Pages pages;
    ProbeFigures f;
    f.repetitions = repetitions;
    f.one_link = median_of_runs(repetitions, [&] { return time_probe_links(pages, 1, environment); });
    f.eight_links = median_of_runs(repetitions, [&] { return time_probe_links(pages, 8, environment); });
    f.probe_first_request = median_of_runs(
        repetitions, [&] { return time_to_first_request(pages, QStringLiteral(LORVANE_PROBE), {}, environment); });
    f.bare_first_request = median_of_runs(repetitions, [&] {
        return time_to_first_request(pages, QStringLiteral(LORVANE_BARE_PAGE), {}, environment);
    });
    f.peak_pss_kb = peak_pss_kb(pages, environment);
    return f;
}

} // namespace lorvane::bench
