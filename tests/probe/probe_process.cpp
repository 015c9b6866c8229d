/*
 * Runs the probe executable and turns its standard output into ProbeLine records. Each output line
 * is one JSON object: either one carrying "error", or one with exactly url, verdict, ms and
 * reason. run_probe runs the probe to completion with the addresses as arguments and keeps
 * unparsable lines for the test to look at. StdinProbe keeps a probe running with --stdin and
 * feeds it one address per line. It collects lines as they arrive, holding an unfinished line in
 * pending_ between reads.
 */
#include "probe_process.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace lorvane::test {

using namespace Qt::Literals::StringLiterals;

std::optional<ProbeLine> parse_probe_line(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    ProbeLine parsed;
    // An error object wins over any other fields; a missing reason reads as an empty string.
    if (object.contains(u"error"_s)) {
        parsed.error = object[u"error"_s].toString().toStdString();
        parsed.reason = object[u"reason"_s].toString().toStdString();
        return parsed;
    }
    // Exactly these four keys: an object with a fifth key, or one of the four of the wrong type,
    // is not a probe line.
    if (!object[u"url"_s].isString() || !object[u"verdict"_s].isString() || !object[u"ms"_s].isDouble() ||
        !object[u"reason"_s].isString() || object.size() != 4) {
        return std::nullopt;
    }
    parsed.url = object[u"url"_s].toString().toStdString();
    parsed.verdict = object[u"verdict"_s].toString().toStdString();
    // A number with a fraction, such as 12.5, gives -1.
    parsed.ms = object[u"ms"_s].toInteger(-1);
    parsed.reason = object[u"reason"_s].toString().toStdString();
    return parsed;
}

// Each address must have exactly one line, otherwise a non-fatal failure is recorded. With none an
// empty ProbeLine is returned, with several the first.
ProbeLine ProbeRun::of(const std::string& url) const {
    std::vector<ProbeLine> found;
    for (const ProbeLine& line : lines) {
        if (line.url == url) {
            found.push_back(line);
        }
    }
    EXPECT_EQ(found.size(), 1U) << "lines for " << url;
    return found.empty() ? ProbeLine{} : found.front();
}

QProcessEnvironment probe_environment() {
    // The test's own environment is passed on, with LORVANE_PROBE_NO_SANDBOX added.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LORVANE_PROBE_NO_SANDBOX"_s, u"1"_s);
    return environment;
}

namespace {

// Consumes each complete line and leaves an unfinished last one in `pending`. With `bad` null, an
// unparsable line fails the test instead of being kept.
void take_lines(QByteArray& pending, std::vector<ProbeLine>& lines, std::vector<QByteArray>* bad) {
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (const auto parsed = parse_probe_line(line)) {
            lines.push_back(*parsed);
        } else if (bad != nullptr) {
            bad->push_back(line);
        } else {
            ADD_FAILURE() << "not a probe line: " << line.toStdString();
        }
    }
}

} // namespace

ProbeRun run_probe(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LORVANE_PROBE), arguments);
    // Closing the probe's input means it never waits on standard input; waitForFinished(-1) has no
    // time limit.
    process.closeWriteChannel();
    ProbeRun run;
    // If the probe could not start, the returned run keeps its default fields and has no lines.
    if (!process.waitForFinished(-1)) {
        ADD_FAILURE() << "the probe did not run: " << process.errorString().toStdString();
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exit_code = process.exitCode();
    QByteArray output = process.readAllStandardOutput();
    take_lines(output, run.lines, &run.bad_lines);
    if (!output.isEmpty()) {
        run.bad_lines.push_back(output); // a last line without its line end
    }
    run.error_output = process.readAllStandardError();
    return run;
}

StdinProbe::StdinProbe(const QStringList& extra_arguments, const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(LORVANE_PROBE), QStringList{u"--stdin"_s} + extra_arguments);
    EXPECT_TRUE(process_.waitForStarted(-1)) << process_.errorString().toStdString();
}

// A probe still running is killed and waited for, so none outlives its test.
StdinProbe::~StdinProbe() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

// One address per line, written out before returning.
void StdinProbe::send(const std::string& url) {
    process_.write(QByteArray::fromStdString(url + "\n"));
    process_.waitForBytesWritten(-1);
}

void StdinProbe::close_input() {
    process_.closeWriteChannel();
}

// Waits up to wait_ms only when nothing is buffered yet. It returns every line collected so far,
// not only new ones.
std::vector<ProbeLine> StdinProbe::read_available(int wait_ms) {
    if (process_.bytesAvailable() == 0) {
        process_.waitForReadyRead(wait_ms);
    }
    pending_ += process_.readAllStandardOutput();
    take_lines(pending_, lines_, nullptr);
    return lines_;
}

std::vector<ProbeLine> StdinProbe::wait_for_lines(std::size_t count) {
    // The loop also ends when the probe exits, so fewer than `count` lines may come back; the read
    // after the loop takes output left at exit.
    while (lines_.size() < count && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(-1);
        pending_ += process_.readAllStandardOutput();
        take_lines(pending_, lines_, nullptr);
    }
    pending_ += process_.readAllStandardOutput();
    take_lines(pending_, lines_, nullptr);
    return lines_;
}

int StdinProbe::wait_for_exit() {
    process_.waitForFinished(-1);
    pending_ += process_.readAllStandardOutput();
    take_lines(pending_, lines_, nullptr);
    // A crash gives -1 rather than its exit code.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

} // namespace lorvane::test
