#pragma once

// The queue of addresses: at most pages_at_once pages load at once, each verdict is written as one
// JSON line the moment it is known, and `finished` comes once every address has its line and no more
// will come (the end of the arguments, the end of standard input, or standard input idle too long).

#include "page_check.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <deque>

namespace lorvane::probe {

class Runner : public QObject {
    Q_OBJECT
public:
    Runner(int timeout_ms, std::FILE* out, QObject* parent = nullptr);

    void add(const QString& address);
    // No more addresses will come.
    void end_of_input();
    // Ends the probe once it has been idle (nothing loading, nothing waiting) for idle_exit_ms.
    void end_when_idle();

signals:
    void finished();

private:
    void start_waiting();
    void write(const Verdict& verdict);
    void check_done();
    void idle_timeout();

    int timeout_ms_;
    std::FILE* out_;
    std::deque<QString> waiting_;
    int loading_ = 0;
    bool input_ended_ = false;
    QTimer idle_;
};

// One verdict as a line of compact JSON, UTF-8, without the line end.
QByteArray json_line(const Verdict& verdict);
// The address as a page to load: nothing unless it is an absolute http or https address with a host.
QUrl page_address(const QString& address);

} // namespace lorvane::probe
