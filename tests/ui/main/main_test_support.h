#pragma once

// What the main window's tests share: the browser recorder, the local time zone fixed at UTC, a
// watchdog for modal windows, GBK bytes as QByteArray, and clicks delivered as the window system
// delivers them.

#include "data_dir.h"
#include "window_driving.h"

#include "text/text.h"
#include "web/web.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lorvane::test {

inline QByteArray bytes(const Text& text) {
    return QByteArray::fromStdString(text);
}

// Records every address handed to the browser by the opener it gives out, in order; the desktop is
// not asked. It must outlive the windows given its opener.
class BrowserRecorder {
public:
    BrowserRecorder() = default;
    BrowserRecorder(const BrowserRecorder&) = delete;
    BrowserRecorder& operator=(const BrowserRecorder&) = delete;

    BrowserOpener opener() {
        return [this](const Text& address) {
            opened_.append(bytes(address));
            if (on_open_) {
                on_open_();
            }
        };
    }

    const QByteArrayList& opened() const { return opened_; }
    // Called after each recorded opening.
    void on_open(std::function<void()> call) { on_open_ = std::move(call); }

private:
    QByteArrayList opened_;
    std::function<void()> on_open_;
};

// The local time zone is UTC while this lives; the zone the process had comes back after.
class UtcZone {
public:
    UtcZone() {
        if (const char* zone = std::getenv("TZ")) {
            saved_ = zone;
        }
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::optional<std::string> saved_;
};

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

} // namespace lorvane::test
