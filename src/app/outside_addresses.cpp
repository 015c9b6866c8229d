#include "app/outside_addresses.h"

#include "app/instance_channel.h"
#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"
#include "web/address.h"

#include <QApplication>
#include <QByteArray>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace lorvane {

namespace {

constexpr QStringView link_scheme = u"lorvane:";
constexpr int turn_ms = 1000;

bool is_control(QChar c) {
    constexpr char16_t first_printable = 0x20;
    constexpr char16_t del = 0x7F;
    constexpr char16_t last_c1 = 0x9F;
    const char16_t unit = c.unicode();
    if (unit == u'\t' || unit == u'\r' || unit == u'\n') {
        return false;
    }
    return unit < first_printable || (unit >= del && unit <= last_c1);
}

// The address a "lorvane:" link holds: the bookmarklet's is percent-encoded whole, a hand-written one
// stands as it is.
QString linked_address(QStringView rest) {
    if (rest.contains(u':')) {
        return rest.toString();
    }
    return QString::fromUtf8(QByteArray::fromPercentEncoding(rest.toUtf8()));
}

void bring_to_front(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

OutsideAddress read_outside_address(const QString& argument) {
    const bool link = argument.startsWith(link_scheme, Qt::CaseInsensitive);
    QString text = link ? linked_address(QStringView(argument).sliced(link_scheme.size())) : argument;
    const bool openable = static_cast<std::size_t>(argument.toUtf8().size()) <= outside_text_limit &&
                          text.isValidUtf16() && std::none_of(text.cbegin(), text.cend(), is_control) &&
                          is_plain_web_address(address_in_pasted_text(from_qstring(text)));
    return {std::move(text), openable};
}

void deliver_outside_address(MainWindow& main, const OutsideAddress& address) {
    main.set_pasted_address(address.text);
    bring_to_front(main);
    if (address.openable) {
        main.combine_and_open();
    }
}

OutsideAddresses::OutsideAddresses(Hooks hooks) : hooks_(std::move(hooks)) {}

void OutsideAddresses::take(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        waiting_.push_back(read_outside_address(argument));
    }
    run();
}

void OutsideAddresses::turn_over() {
    turn_running_ = false;
    run();
}

void OutsideAddresses::run() {
    while (!turn_running_ && !waiting_.empty()) {
        turn_running_ = true;
        if (hooks_.held_back()) {
            hooks_.start_turn();
            return;
        }
        const OutsideAddress next = std::move(waiting_.front());
        waiting_.pop_front();
        // The turn is taken before the delivery: a combine may show a box, and addresses that arrive
        // meanwhile wait for it. It starts after the delivery, so that two openings' records stand at
        // least a second apart.
        turn_running_ = next.openable;
        hooks_.deliver(next);
        if (next.openable) {
            hooks_.start_turn();
        }
    }
}

OutsideAddressIntake::OutsideAddressIntake(MainWindow& main)
    : QObject(&main), turn_(new QTimer(this)),
      addresses_({
          .deliver = [&main](const OutsideAddress& address) { deliver_outside_address(main, address); },
          .held_back = [] { return QApplication::activeModalWidget() != nullptr; },
          .start_turn = [this] { turn_->start(); },
      }) {
    turn_->setSingleShot(true);
    turn_->setInterval(turn_ms);
    turn_->setTimerType(Qt::PreciseTimer);
    connect(turn_, &QTimer::timeout, this, [this] { addresses_.turn_over(); });
}

OutsideAddressIntake::~OutsideAddressIntake() = default;

void OutsideAddressIntake::take(const QStringList& arguments) {
    addresses_.take(arguments);
}

void take_outside_addresses(MainWindow& main, InstanceChannel& channel, const QStringList& command_line) {
    auto* intake = new OutsideAddressIntake(main);
    // Queued: a combine may show a box, which is not to be run inside the socket's own signal.
    QObject::connect(&channel, &InstanceChannel::addressesArrived, intake, &OutsideAddressIntake::take,
                     Qt::QueuedConnection);
    intake->take(command_line);
}

} // namespace lorvane
