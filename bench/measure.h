#pragma once

// Timing and waiting helpers of the benchmark: a stopwatch, the median of repeated runs, waiting
// until a window has really been painted, and the process's peak memory.

#include "text/text.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace lorvane::bench {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double elapsed_ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Repeated times of one case: their median, which the targets judge, with the shortest and the
// longest, so that a figure taken on a busy machine shows itself.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

// The spread of some times; all 0 for none.
Spread spread_of(std::vector<double> times);

// One run of a case: it times its own measured part once and returns it in milliseconds. What it needs
// outside that time (a window, the data file written again) it holds or prepares itself.
using Run = std::function<double()>;

// Runs `run` once to warm caches and the toolkit up (unless `warm_up` is false), then `repetitions`
// times, and returns the spread of the times it reported. Each run times only its own measured part,
// so that preparing the data file again between runs is not counted.
Spread median_of_runs(int repetitions, const Run& run, bool warm_up = true);

// Runs each of `runs` once to warm up, then `repetitions` rounds in which each runs once, in the order
// given, and returns each one's times in that order. The figures a target compares are taken so: a
// stretch of a busy disk or a slow clock falls on all of them alike, not only on the case that ran
// during it.
std::vector<std::vector<double>> times_in_turn(int repetitions, const std::vector<Run>& runs);

// The sums of two lists of times, run by run.
std::vector<double> summed(const std::vector<double>& a, const std::vector<double>& b);

// Notes the paint events a widget receives; the toolkit paints a window and all its children in
// one pass, so once a paint of the watched widget has been handled the window is on the screen.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget& watched);
    ~PaintProbe() override;
    PaintProbe(const PaintProbe&) = delete;
    PaintProbe& operator=(const PaintProbe&) = delete;

    void reset() { painted_ = false; }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& watched_;
    bool painted_ = false;
};

// Handles events until `probe` has seen a paint; exits the program if none comes within a minute,
// since every figure after that would be wrong.
void wait_until_painted(const PaintProbe& probe);

// Prints what went wrong and ends the benchmark with a failure.
[[noreturn]] void fail(const char* what);

// Handles the events already posted, deferred deletions included.
void drain_events();

// Handles events until `done` holds or `limit_ms` have passed, looking at `done` every 10 ms at least.
void run_until(const std::function<bool()>& done, int limit_ms);

// VmHWM of this process from /proc/self/status, in kB; 0 when it cannot be read.
long peak_resident_kb();

// "https://127.0.0.1:<port>/rjsm.php" for a port that was free a moment ago and has nothing
// listening: the connection is refused at once.
Text closed_local_address();

} // namespace lorvane::bench
