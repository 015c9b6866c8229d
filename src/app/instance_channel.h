#pragma once

// One copy of the program answers for a user's data folder: a copy started while another runs over
// the same folder hands its addresses to that one over a local socket and ends. The socket and the
// lock that settles who answers live in a folder only the user can enter.

#include "text/text.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace lorvane {

// The folder of the copies' sockets and locks: `runtime_dir` ($XDG_RUNTIME_DIR, the user's own) when
// it names an absolute folder; otherwise "lorvane-<uid>" in `shared_temp`, made with mode 0700 and
// taken only when it is a real folder of this user that no one else may enter. On Windows, which has
// neither, `shared_temp` is the user's own temporary folder (%TEMP%, shut to other users) and the
// locks go into "Lorvane" there; the socket is a named pipe, outside any folder. Empty when there is
// none: every copy then runs on its own.
QString instance_folder(const char* runtime_dir, const QString& shared_temp);

class InstanceChannel : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceChannel)

public:
    enum class Role {
        handed_over, // another copy took the addresses: this one ends
        serving,     // this copy answers the others from now on
        alone,       // another copy answers and there was nothing to hand over, or no channel could be had
    };

    // The channel of the copies over `data_root`, in `folder` (instance_folder()).
    InstanceChannel(const QString& folder, const Text& data_root, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Under the lock, so that two copies started at the same moment agree on one: hands `addresses`
    // to the copy that answers, when there is one and there are addresses; otherwise starts answering,
    // after removing a socket left behind by a copy that ended without closing it.
    Role start(const QStringList& addresses);

    // The socket's path (on Windows the pipe's name), for the tests that look for it.
    const QString& socket_path() const { return socket_path_; }

signals:
    // Another copy handed these over; it has been told they arrived.
    void addressesArrived(const QStringList& addresses);

private:
    bool hand_over(QLocalSocket& socket, const QStringList& addresses);
    bool listen();
    void take_connection();

    QString socket_path_;
    QString lock_path_;
    QLocalServer* server_ = nullptr;
};

} // namespace lorvane
