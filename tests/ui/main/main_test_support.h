#pragma once

// What the main window's tests share: the browser recorder, fetches over the local servers, a port on
// which nothing listens, the local time zone fixed at UTC, the texts of the message boxes, a watchdog
// for modal windows, GBK bytes as QByteArray, and clicks delivered as the window system delivers them.

#include "data_dir.h"
#include "time_zone.h"
#include "local_servers.h"
#include "window_driving.h"

#include "platform/http.h"
#include "text/text.h"
#include "ui/kit/browser_hand_off.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"
#include "web/web.h"

#ifdef _WIN32
#include <winsock2.h>
// windows.h names its ANSI and wide functions by macros; this one would rename lorvane::MessageBox.
#undef MessageBox
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QByteArray>
#include <QByteArrayList>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace lorvane::test {

inline QByteArray bytes(const Text& text) {
    return QByteArray::fromStdString(text);
}

// Records every address handed to the browser by the hand-off it gives out, in order; the desktop is
// not asked. It must outlive the windows given its hand-off.
class BrowserRecorder {
public:
    BrowserRecorder() = default;
    BrowserRecorder(const BrowserRecorder&) = delete;
    BrowserRecorder& operator=(const BrowserRecorder&) = delete;

    BrowserHandOff opener() {
        return [this](const Text& address, QObject&, const BrowserHandOff::Failed& failed) {
            opened_.append(bytes(address));
            if (on_open_) {
                on_open_();
            }
            if (failing_) {
                failed();
            }
        };
    }

    const QByteArrayList& opened() const { return opened_; }
    // Called after each recorded opening.
    void on_open(std::function<void()> call) { on_open_ = std::move(call); }
    // From now on each hand-off records the address and then says the browser could not be started.
    void fail_from_now_on() { failing_ = true; }

private:
    QByteArrayList opened_;
    std::function<void()> on_open_;
    bool failing_ = false;
};

// The limits of a fetch in these tests: the local servers' certificate authority trusted, and time-outs
// short enough that a server that does not answer ends the fetch long before ctest gives up.
inline HttpSettings local_http_settings() {
    HttpSettings settings;
    settings.connect_timeout_s = 5;
    settings.stall_timeout_s = 5;
    settings.total_timeout_s = 10;
    settings.ca_file = testing::local_servers().ca_file;
    return settings;
}

// A fetcher that answers before it returns, with what `answer` gives for the address: the window's
// work after the answer is done when the asking call returns.
inline PageFetcher answering(std::function<HttpResponse(const Text&)> answer) {
    return
        [answer = std::move(answer)](const Text& address, QObject&,
                                     const std::function<void(const HttpResponse&)>& done) { done(answer(address)); };
}

// A successful answer with this body.
inline HttpResponse ok_answer(std::string body) {
    constexpr long ok_status = 200;
    return HttpResponse{ok_status, Bytes{std::move(body)}};
}

// The real fetch over those settings, answering before it returns: for windows that fetch pages from
// the local servers and tests that look at the outcome right after the click.
inline PageFetcher local_fetcher() {
    return answering(
        [settings = local_http_settings()](const Text& address) { return fetch_response(address, settings); });
}

// A port on 127.0.0.1 that this test holds, bound but not listening, so that a connection to it is
// refused at once; no other program can start listening on it while it lives.
class RefusingPort {
public:
#ifdef _WIN32
    using Socket = SOCKET;
    using Length = int;
    static constexpr Socket no_socket = INVALID_SOCKET;
#else
    using Socket = int;
    using Length = socklen_t;
    static constexpr Socket no_socket = -1;
#endif

    RefusingPort() {
#ifdef _WIN32
        WSADATA version{};
        WSAStartup(MAKEWORD(2, 2), &version);
#endif
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Length length = sizeof address;
        if (socket_ == no_socket || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a port on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() {
#ifdef _WIN32
        ::closesocket(socket_);
        WSACleanup();
#else
        ::close(socket_);
#endif
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // "http://127.0.0.1:<port>" + path, or https.
    Text http(const Text& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    Text https(const Text& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

private:
    Socket socket_ = no_socket;
    int port_ = 0;
};

// The texts of the boxes `recorder` has seen, in order.
inline QStringList box_texts(const MessageBox::Recorder& recorder) {
    QStringList texts;
    for (const MessageBox::Record& box : recorder.boxes()) {
        texts << to_qstring(box.text);
    }
    return texts;
}


// A modal run that a failing check left open would hang the test: whatever modal window is still up
// after this long is closed.
inline std::unique_ptr<QTimer> modal_watchdog() {
    constexpr int patience_ms = 10000;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(patience_ms);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    timer->start();
    return timer;
}

// A main window over a data file of exactly these bytes, its openings recorded; the clock gives every
// reading a second of its own, so that each opening has a record of its own.
class RecordedWindow {
public:
    explicit RecordedWindow(const Text& file) {
        if (!dir_.write_data_file(file)) {
            qFatal("cannot write the data file");
        }
        Services services = dir_.services();
        services.open_browser = browser_.opener();
        services.clock = [moment = std::make_shared<std::time_t>(fixed_moment)] { return (*moment)++; };
        window_.emplace(services);
    }

    MainWindow& window() { return *window_; }
    const DataDir& dir() const { return dir_; }
    const QByteArrayList& opened() const { return browser_.opened(); }

private:
    DataDir dir_;
    BrowserRecorder browser_;
    std::optional<MainWindow> window_;
};

// For each test function of a window: every message box recorded, and one that a failing check left
// open closed by the watchdog. A test that expects no box checks none came.
class BoxWatch {
public:
    QStringList texts() const { return box_texts(boxes_); }

private:
    MessageBox::Recorder boxes_;
    std::unique_ptr<QTimer> watchdog_ = modal_watchdog();
};

// The main window's controls the tests drive, by their object names.
inline QPlainTextEdit& address_edit(const MainWindow& window) {
    return *control<QPlainTextEdit>(window, QStringLiteral("编辑框1"));
}

inline QComboBox& link_selector(const MainWindow& window) {
    return *control<QComboBox>(window, QStringLiteral("组合框1"));
}

inline QPushButton& combine_button(const MainWindow& window) {
    return *control<QPushButton>(window, QStringLiteral("组合打开按钮"));
}

inline QToolBar& history_toolbar(const MainWindow& window) {
    return *control<QToolBar>(window, QStringLiteral("工具条_网页"));
}

} // namespace lorvane::test
