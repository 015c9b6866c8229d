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
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Standard input read on a thread of its own, each line handed to the runner on the GUI thread.
void read_lines(Runner& runner) {
    std::thread([&runner] {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const QString line = QString::fromUtf8(pending.data(), static_cast<qsizetype>(end)).trimmed();
                pending.erase(0, end + 1);
                QMetaObject::invokeMethod(&runner, [&runner, line] { runner.add(line); }, Qt::QueuedConnection);
            }
        }
        const QString last = QString::fromUtf8(pending).trimmed();
        QMetaObject::invokeMethod(
            &runner,
            [&runner, last] {
                runner.add(last);
                runner.end_of_input();
            },
            Qt::QueuedConnection);
    }).detach();
}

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
    if (options->from_stdin) {
        runner.end_when_idle();
        read_lines(runner);
    } else {
        for (const std::string& address : options->addresses) {
            runner.add(QString::fromStdString(address));
        }
        runner.end_of_input();
    }
    application.exec();
    return EXIT_SUCCESS;
}
