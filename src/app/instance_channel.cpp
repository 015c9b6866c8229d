#include "app/instance_channel.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QtEndian>

#ifdef _WIN32
#include <QDir>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// Waits for another copy, never measures: a copy that holds the lock is connecting or listening,
// which takes milliseconds; one that has been handed addresses answers as soon as its event loop
// runs, a little after its window is made. Longer waits than these mean a copy that hangs, and this
// one then runs on its own rather than wait on it.
constexpr int lock_patience_ms = 15000;
constexpr int connect_patience_ms = 5000;
constexpr int answer_patience_ms = 10000;

// A message is its length (4 bytes, big-endian) and the addresses as a QDataStream of a QStringList.
// The command line holds 2 MiB at most, twice that as UTF-16: anything longer is no copy of ours.
constexpr quint32 message_limit = 16U * 1024U * 1024U;
constexpr qsizetype length_size = 4;
constexpr QDataStream::Version stream_version = QDataStream::Qt_6_0;
// The answer of the copy that took the addresses.
constexpr char received = '\x06';

#ifndef _WIN32
constexpr mode_t private_folder_mode = 0700;
constexpr mode_t others_bits = 077;
#endif
// Enough of the data folder's hash to tell folders apart in a short socket name.
constexpr qsizetype key_length = 16;

QByteArray message_of(const QStringList& addresses) {
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream.setVersion(stream_version);
    stream << addresses;
    QByteArray message(length_size, '\0');
    qToBigEndian(static_cast<quint32>(payload.size()), message.data());
    return message + payload;
}

// The addresses of a whole message in `buffer`, once it holds one; nothing while it is still coming.
// A message too long or not readable leaves `broken` set.
std::optional<QStringList> addresses_in(const QByteArray& buffer, bool& broken) {
    if (buffer.size() < length_size) {
        return std::nullopt;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > message_limit) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() < length_size + static_cast<qsizetype>(length)) {
        return std::nullopt;
    }
    QDataStream stream(buffer.sliced(length_size, length));
    stream.setVersion(stream_version);
    QStringList addresses;
    stream >> addresses;
    if (stream.status() != QDataStream::Ok) {
        broken = true;
        return std::nullopt;
    }
    return addresses;
}

} // namespace

#ifdef _WIN32

QString instance_folder(const char* /*runtime_dir: none on Windows*/, const QString& user_temp) {
    // The user's own temporary folder, which the system shuts to other users; the locks go into a
    // folder of the program's own there.
    if (user_temp.isEmpty() || !QDir(user_temp).isAbsolute()) {
        return {};
    }
    const QString folder = QDir::cleanPath(user_temp) + u"/Lorvane"_s;
    return QDir().mkpath(folder) ? folder : QString();
}

#else

QString instance_folder(const char* runtime_dir, const QString& shared_temp) {
    if (runtime_dir != nullptr && runtime_dir[0] == '/') {
        return QFile::decodeName(runtime_dir);
    }
    const QString folder = shared_temp + u"/lorvane-"_s + QString::number(getuid());
    const QByteArray path = QFile::encodeName(folder);
    // Another user may have made the folder first to catch the addresses; it is used only when it is
    // ours, a folder and not a link, and shut to everyone else.
    mkdir(path.constData(), private_folder_mode);
    struct stat info {};
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & others_bits) != 0) {
        return {};
    }
    return folder;
}

#endif

InstanceChannel::InstanceChannel(const QString& folder, const Text& data_root, QObject* parent) : QObject(parent) {
    if (folder.isEmpty()) {
        return;
    }
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(data_root), QCryptographicHash::Sha256);
    const QString name = u"lorvane-"_s + QString::fromLatin1(hash.toHex().left(key_length));
    lock_path_ = folder + u'/' + name + u".lock"_s;
#ifdef _WIN32
    // A named pipe: their names are one namespace for every user of the machine, so the user's own
    // folder goes into the name as well.
    const QByteArray user_hash =
        QCryptographicHash::hash(QDir::cleanPath(folder).toLower().toUtf8(), QCryptographicHash::Sha256);
    socket_path_ = name + u'-' + QString::fromLatin1(user_hash.toHex().left(key_length));
#else
    socket_path_ = folder + u'/' + name + u".socket"_s;
#endif
}

InstanceChannel::~InstanceChannel() = default;

InstanceChannel::Role InstanceChannel::start(const QStringList& addresses) {
    if (socket_path_.isEmpty()) {
        return Role::alone;
    }
    QLockFile lock(lock_path_);
    if (!lock.tryLock(lock_patience_ms)) {
        return Role::alone;
    }
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (socket.waitForConnected(connect_patience_ms)) {
        return !addresses.isEmpty() && hand_over(socket, addresses) ? Role::handed_over : Role::alone;
    }
    // Only a socket that nobody listens on is taken over: one whose copy is merely slow to accept
    // still belongs to it.
    const QLocalSocket::LocalSocketError error = socket.error();
    if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError) {
        return Role::alone;
    }
    return listen() ? Role::serving : Role::alone;
}

bool InstanceChannel::hand_over(QLocalSocket& socket, const QStringList& addresses) {
    socket.write(message_of(addresses));
    if (!socket.waitForBytesWritten(answer_patience_ms)) {
        return false;
    }
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(answer_patience_ms)) {
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == received;
}

bool InstanceChannel::listen() {
    QLocalServer::removeServer(socket_path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket_path_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::take_connection);
    return true;
}

void InstanceChannel::take_connection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            bool broken = false;
            const std::optional<QStringList> addresses = addresses_in(*buffer, broken);
            if (broken) {
                socket->abort();
                return;
            }
            if (!addresses) {
                return;
            }
            // One message a connection: whatever follows it is no business of ours.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            socket->putChar(received);
            socket->flush();
            socket->disconnectFromServer();
            emit addressesArrived(*addresses);
        });
    }
}

} // namespace lorvane
