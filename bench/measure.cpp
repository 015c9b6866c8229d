/*
 * Implements the benchmark's timing and waiting helpers. median_of_runs and times_in_turn call Run
 * callables after an uncounted warm-up, and spread_of reduces their millisecond results to median,
 * shortest and longest. PaintProbe, wait_until_painted, drain_events and run_until drive the Qt
 * event loop until a window is shown or a condition holds. peak_resident_kb reads VmHWM, and
 * closed_local_address yields a loopback address that refuses connections.
 */
#include "measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lorvane::bench {

namespace {

constexpr double paint_deadline_ms = 60000;
constexpr int event_slice_ms = 10;

} // namespace

Spread median_of_runs(int repetitions, const Run& run, bool warm_up) {
    if (warm_up) {
        // The warm-up's result is discarded, so the spread holds exactly `repetitions` times.
        run();
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(repetitions));
    for (int i = 0; i < repetitions; ++i) {
        times.push_back(run());
    }
    return spread_of(std::move(times));
}

std::vector<std::vector<double>> times_in_turn(int repetitions, const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        run();
    }
    std::vector<std::vector<double>> times(runs.size());
    for (std::vector<double>& some : times) {
        some.reserve(static_cast<std::size_t>(repetitions));
    }
    for (int round = 0; round < repetitions; ++round) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Interleaved by round: with runs A and B and 3 repetitions, the calls go A B, A B, A
            // B, and times[0] ends with A's three figures.
            times[i].push_back(runs[i]());
        }
    }
    return times;
}

std::vector<double> summed(const std::vector<double>& a, const std::vector<double>& b) {
    // Pairs by index and drops the tail of the longer list: {1,2,3} and {4,5} give {5,7}.
    std::vector<double> sums(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < sums.size(); ++i) {
        sums[i] = a[i] + b[i];
    }
    return sums;
}

Spread spread_of(std::vector<double> times) {
    if (times.empty()) {
        return {};
    }
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    // {4,1,3,2} sorts to {1,2,3,4}, middle is 2, and the median is (2+3)/2 = 2.5; with five times
    // the third is taken. times is a copy, so the caller's order is untouched.
    const double median = times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    return {median, times.front(), times.back()};
}

PaintProbe::PaintProbe(QWidget& watched) : watched_(watched) {
    watched_.installEventFilter(this);
}

PaintProbe::~PaintProbe() {
    watched_.removeEventFilter(this);
}

bool PaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &watched_ && event->type() == QEvent::Paint) {
        painted_ = true;
    }
    // Returning false lets the paint reach the widget; the probe only watches.
    return false;
}

void wait_until_painted(const PaintProbe& probe) {
    const Stopwatch waiting;
    while (!probe.painted()) {
        // When nothing is pending, WaitForMoreEvents blocks for up to 10 ms, so the loop does not
        // spin; the deadline is checked after each slice.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, event_slice_ms);
        if (waiting.elapsed_ms() > paint_deadline_ms) {
            std::fprintf(stderr, "lorvane_bench: a window was not painted within a minute\n");
            std::exit(EXIT_FAILURE);
        }
    }
    // The paint event of the watched widget came first in its pass; finish the pass.
    QCoreApplication::processEvents();
}

void drain_events() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void run_until(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms) {
        QEventLoop loop;
        QTimer::singleShot(event_slice_ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

long peak_resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            // sizeof "VmHWM:" - 1 is 6, which skips the label; strtol skips the spaces and stops
            // at " kB", so "VmHWM:   12345 kB" gives 12345.
            return std::strtol(line.c_str() + sizeof "VmHWM:" - 1, nullptr, 10);
        }
    }
    return 0;
}

void fail(const char* what) {
    std::fprintf(stderr, "lorvane_bench: %s\n", what);
    std::exit(EXIT_FAILURE);
}

Text closed_local_address() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, read back by getsockname.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 1; // tcpmux: nothing listens there on an ordinary machine
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd); // bound but never listening, and now closed: connections are refused
    }
    return "https://127.0.0.1:" + std::to_string(port) + "/rjsm.php";
}

} // namespace lorvane::bench
