// lorvane-probe: loads video pages without a window and tells, one JSON line per address, whether a
// video started. The main program starts it beside itself and never links the web engine; see
// README for its safety rules.
//
//   lorvane-probe [--timeout-ms N] URL...
//   lorvane-probe --stdin [--timeout-ms N]

#include "runner.h"
#include "setup.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace lorvane::probe;
using namespace Qt::Literals::StringLiterals;

namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}

bool env_is(const char* name, const char* value) {
    const char* set = std::getenv(name);
    return set != nullptr && std::strcmp(set, value) == 0;
}

// The sandbox stays on unless LORVANE_PROBE_NO_SANDBOX=1; anything else in the environment that would
// turn it off is taken back. False when it is to stay on and cannot be had.
bool settle_sandbox() {
    const bool sandbox_off = env_is("LORVANE_PROBE_NO_SANDBOX", "1");
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", chromium_flags(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"), sandbox_off).c_str(),
             1);
    if (sandbox_off) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        return true;
    }
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const auto why = sandbox_unavailable(::geteuid() == 0, ::geteuid() == 0 || user_namespaces_available());
    if (why) {
        const QJsonObject error{{u"error"_s, u"no-sandbox"_s}, {u"reason"_s, QString::fromStdString(*why)}};
        std::printf("%s\n", QJsonDocument(error).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        return false;
    }
    return true;
}

// Standard input read on a thread of its own, each line handed to the runner on the GUI thread. The
// thread is stopped and joined before the runner goes, also when the probe ends with its input still
// open (idle, or told to end by a signal).
class StdinReader {
public:
    explicit StdinReader(Runner& runner) : runner_(runner) {
        if (::pipe2(stop_, O_CLOEXEC) == 0) {
            thread_ = std::thread([this] { read_lines(); });
        } else {
            runner_.end_of_input();
        }
    }
    ~StdinReader() {
        if (thread_.joinable()) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(stop_[1], &byte, 1);
            thread_.join();
        }
        for (const int fd : stop_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    StdinReader(const StdinReader&) = delete;
    StdinReader& operator=(const StdinReader&) = delete;

private:
    void read_lines() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (watched[1].revents != 0) {
                return; // the runner is going: nothing more may be handed to it
            }
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                hand_over(QString::fromUtf8(pending.data(), static_cast<qsizetype>(end)).trimmed(), false);
                pending.erase(0, end + 1);
            }
        }
        hand_over(QString::fromUtf8(pending).trimmed(), true);
    }

    void hand_over(const QString& line, bool last) {
        Runner& runner = runner_;
        QMetaObject::invokeMethod(
            &runner_,
            [&runner, line, last] {
                runner.add(line);
                if (last) {
                    runner.end_of_input();
                }
            },
            Qt::QueuedConnection);
    }

    Runner& runner_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace

int main(int argc, char* argv[]) {
    const auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fputs(usage_text, stderr);
        return exit_usage;
    }
    if (!settle_sandbox()) {
        return exit_no_sandbox;
    }
    // Declared before the application, so that it goes after the engine's processes have ended.
    const PrivateFolder folder;
    if (folder.path().empty()) {
        std::fputs("lorvane-probe: cannot make a private folder\n", stderr);
        return EXIT_FAILURE;
    }
    folder.point_environment_at_it();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(signal_pipe, O_CLOEXEC) == 0) {
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(number, on_signal);
        }
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication application(argc, argv);
    QSocketNotifier signalled(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &application, &QCoreApplication::quit);

    Runner runner(options->timeout_ms, stdout);
    QObject::connect(&runner, &Runner::finished, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    std::optional<StdinReader> reader;
    if (options->from_stdin) {
        runner.end_when_idle();
        reader.emplace(runner);
    } else {
        for (const std::string& address : options->addresses) {
            runner.add(QString::fromStdString(address));
        }
        runner.end_of_input();
    }
    application.exec();
    return EXIT_SUCCESS;
}
