#pragma once

// Runs the built lorvane-probe as the main program does, and reads its JSON lines.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lorvane::test {

struct ProbeLine {
    std::string url;
    std::string verdict;
    long long ms = -1;
    std::string reason;
    std::string error; // of an {"error": ..., "reason": ...} line
};

// One line of the probe's output; nothing when it is no JSON object of the agreed fields.
std::optional<ProbeLine> parse_probe_line(const QByteArray& line);

struct ProbeRun {
    int exit_code = -1;
    bool crashed = false;
    std::vector<ProbeLine> lines;
    std::vector<QByteArray> bad_lines; // lines that were no such object
    QByteArray error_output;

    // The line of `url`; fails the test when there is none or more than one.
    ProbeLine of(const std::string& url) const;
};

// The environment the tests run the probe in: the test's own, with LORVANE_PROBE_NO_SANDBOX=1, since
// the tests run as root.
QProcessEnvironment probe_environment();

// Runs the probe with `arguments` until it exits, standard input closed at once.
ProbeRun run_probe(const QStringList& arguments, const QProcessEnvironment& environment = probe_environment());

// The probe started with --stdin, for a test that feeds it line by line.
class StdinProbe {
public:
    explicit StdinProbe(const QStringList& extra_arguments, const QProcessEnvironment& environment = probe_environment());
    ~StdinProbe();

    void send(const std::string& url);
    void close_input();
    // The lines read so far, waiting up to `wait_ms` for more to come when none are pending.
    std::vector<ProbeLine> read_available(int wait_ms);
    // Waits until the probe has answered `count` lines in all (or has exited); returns them all.
    std::vector<ProbeLine> wait_for_lines(std::size_t count);
    // SIGTERM, as a client that ends the probe sends.
    void terminate() { process_.terminate(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Waits for the exit; its status, -1 if it crashed.
    int wait_for_exit();

private:
    QProcess process_;
    QByteArray pending_;
    std::vector<ProbeLine> lines_;
};

} // namespace lorvane::test
