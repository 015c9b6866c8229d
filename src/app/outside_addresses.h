#pragma once

// Addresses from outside the window: those on the command line, which is how a "lorvane:" link
// arrives (the desktop starts the program with it), and those another copy hands over. Each goes
// into 编辑框1 and is combined as if the user had pasted it and pressed "组合全屏打开". A web page can
// open such a link without the user meaning to, so only a plain http or https address is opened,
// one a second at the most, and nothing else than that opening's record reaches the data file.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>

class QTimer;

namespace lorvane {

class InstanceChannel;
class MainWindow;

// One address from outside: the text 编辑框1 is to show, and whether it is to be opened.
struct OutsideAddress {
    QString text;
    bool openable = false;

    bool operator==(const OutsideAddress&) const = default;
};

// Reads one argument. "lorvane:" before it is taken away, and what follows is percent-decoded whole
// when it holds no ":" (encodeURIComponent encodes the scheme's colon too). It is opened only when
// the argument is at most 4 KiB of UTF-8, holds no control character but blanks and line breaks, and
// stands for a plain web address by the pasted-text rules (share text included); anything else only
// fills 编辑框1.
OutsideAddress read_outside_address(const QString& argument);

// Shows the address in 编辑框1 and brings the window to the front; an address to be opened is then
// combined and opened.
void deliver_outside_address(MainWindow& main, const OutsideAddress& address);

// The addresses in the order they came. One that is opened starts a turn of one second, and the
// next waits for its end; one that only fills 编辑框1 waits for nothing but those before it. While a
// modal window is open over the program, every one waits, and the turn looks again a second later.
class OutsideAddresses {
public:
    struct Hooks {
        std::function<void(const OutsideAddress&)> deliver;
        // True while a modal window is open.
        std::function<bool()> held_back;
        // turn_over() is to be called one second from now.
        std::function<void()> start_turn;
    };

    explicit OutsideAddresses(Hooks hooks);

    void take(const QStringList& arguments);
    // The turn's second has passed.
    void turn_over();

    std::size_t waiting() const { return waiting_.size(); }

private:
    void run();

    Hooks hooks_;
    std::deque<OutsideAddress> waiting_;
    bool turn_running_ = false;
};

// OutsideAddresses over the main window, its turns kept by a timer.
class OutsideAddressIntake : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutsideAddressIntake)

public:
    explicit OutsideAddressIntake(MainWindow& main);
    ~OutsideAddressIntake() override;

public slots:
    void take(const QStringList& arguments);

private:
    QTimer* const turn_;
    OutsideAddresses addresses_;
};

// The addresses of the command line into `main`, shown already, and then those that other copies hand
// to `channel`, through an intake that `main` owns.
void take_outside_addresses(MainWindow& main, InstanceChannel& channel, const QStringList& command_line);

} // namespace lorvane
