// The channel between copies of the program, within one process: the folder it lives in, the copy
// that answers and the one that hands over (run on a thread of its own, since it waits for the
// answer), a socket left behind by a copy that ended, other data folders, and messages that are no
// copy's.

#include "app/instance_channel.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using lorvane::InstanceChannel;
using Role = lorvane::InstanceChannel::Role;

namespace {

const lorvane::Text data_root = "/home/user/.local/share/lorvane";

// Runs `work` on a thread of its own while this thread's event loop runs, as a second copy does in
// its own process while the first answers; true once it has finished.
bool run_beside_event_loop(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::thread thread([&] {
        work();
        done = true;
    });
    constexpr int patience_ms = 30000;
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, patience_ms);
    thread.join();
    return finished;
}

// The role of a second copy over `root` in `folder` that hands over `addresses`.
Role second_copy(const QString& folder, const lorvane::Text& root, const QStringList& addresses) {
    std::optional<Role> role;
    if (!run_beside_event_loop([&] {
            InstanceChannel channel(folder, root);
            role = channel.start(addresses);
        })) {
        qFatal("the second copy did not finish");
    }
    return *role;
}

// What a client that is no copy of ours sends, and whether the answer came; on its own thread.
QByteArray answer_to(const QString& socket_path, const QByteArray& message) {
    QByteArray answer;
    run_beside_event_loop([&] {
        QLocalSocket socket;
        socket.connectToServer(socket_path);
        if (!socket.waitForConnected(5000)) {
            return;
        }
        socket.write(message);
        socket.waitForBytesWritten(5000);
        if (socket.waitForReadyRead(5000)) {
            answer = socket.readAll();
        }
    });
    return answer;
}

#ifndef _WIN32
// Leaves a socket file in `path` that nobody listens on, as a copy that was killed does.
bool leave_dead_socket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

#endif

} // namespace

class InstanceChannelTest : public QObject {
    Q_OBJECT

private slots:
#ifdef _WIN32
    void instanceFolder_programsFolderInTheUsersTempFolder();
#else
    void instanceFolder_runtimeDirOrPrivateTempFolder_data();
    void instanceFolder_runtimeDirOrPrivateTempFolder();
    void instanceFolder_tempFolderNotPrivate_givesNone();
#endif
    void start_nobodyAnswers_answersAndTakesAHandOverInOrder();
    void start_withoutAddresses_whileAnotherAnswers_runsAlone();
#ifndef _WIN32
    // Windows has no such leftover: a named pipe ends with the last process that holds it.
    void start_socketLeftByAnEndedCopy_isTakenOver();
#endif
    void start_otherDataFolder_answersOnItsOwn();
    void start_otherUsersFolder_answersOnItsOwn();
    void start_withoutAFolder_runsAlone();
    void answer_messageNoCopySends_isDroppedAndTheChannelGoesOn();
};

#ifdef _WIN32

void InstanceChannelTest::instanceFolder_programsFolderInTheUsersTempFolder() {
    const QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // No runtime folder on Windows: even a set one is not taken.
    const QString folder = lorvane::instance_folder("C:/run", temp.path());
    QCOMPARE(folder, temp.filePath(u"Lorvane"_s));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(lorvane::instance_folder(nullptr, temp.path()), folder);
    // Without a temporary folder to go by, none.
    QCOMPARE(lorvane::instance_folder(nullptr, QString()), QString());
    QCOMPARE(lorvane::instance_folder(nullptr, u"relative"_s), QString());
}

#else

void InstanceChannelTest::instanceFolder_runtimeDirOrPrivateTempFolder_data() {
    QTest::addColumn<QByteArray>("runtime_dir"); // "-": unset
    QTest::addColumn<bool>("in_temp");

    QTest::newRow("runtime folder") << QByteArray("/run/user/1000") << false;
    QTest::newRow("unset") << QByteArray("-") << true;
    QTest::newRow("empty") << QByteArray("") << true;
    QTest::newRow("relative") << QByteArray("run/user") << true;
}

void InstanceChannelTest::instanceFolder_runtimeDirOrPrivateTempFolder() {
    QFETCH(QByteArray, runtime_dir);
    QFETCH(bool, in_temp);
    const QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString folder =
        lorvane::instance_folder(runtime_dir == "-" ? nullptr : runtime_dir.constData(), temp.path());
    if (!in_temp) {
        QCOMPARE(folder, QString::fromLatin1(runtime_dir));
        QCOMPARE(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        return;
    }
    QCOMPARE(folder, temp.filePath(u"lorvane-"_s + QString::number(getuid())));
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0700U);
    // Asked again, the same folder.
    QCOMPARE(lorvane::instance_folder(nullptr, temp.path()), folder);
}

void InstanceChannelTest::instanceFolder_tempFolderNotPrivate_givesNone() {
    const QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString name = temp.filePath(u"lorvane-"_s + QString::number(getuid()));
    const QByteArray path = QFile::encodeName(name);

    // Open to others.
    QCOMPARE(::mkdir(path.constData(), 0755), 0);
    QCOMPARE(::chmod(path.constData(), 0755), 0);
    QCOMPARE(lorvane::instance_folder(nullptr, temp.path()), QString());
    QCOMPARE(::rmdir(path.constData()), 0);

    // A link to a private folder, which whoever made the link may change.
    const QByteArray elsewhere = QFile::encodeName(temp.filePath(u"elsewhere"_s));
    QCOMPARE(::mkdir(elsewhere.constData(), 0700), 0);
    QCOMPARE(::symlink(elsewhere.constData(), path.constData()), 0);
    QCOMPARE(lorvane::instance_folder(nullptr, temp.path()), QString());
    QCOMPARE(::unlink(path.constData()), 0);

    // A file.
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(lorvane::instance_folder(nullptr, temp.path()), QString());
}

#endif

void InstanceChannelTest::start_nobodyAnswers_answersAndTakesAHandOverInOrder() {
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InstanceChannel first(folder.path(), data_root);
    QSignalSpy arrived(&first, &InstanceChannel::addressesArrived);
    QCOMPARE(first.start({u"https://a.test/own"_s}), Role::serving);
#ifndef _WIN32
    QVERIFY(QFileInfo(first.socket_path()).exists());
    // Only the user may connect.
    QCOMPARE(QFileInfo(first.socket_path()).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
#endif

    const QStringList handed{u"https://a.test/1"_s, u"lorvane:https%3A%2F%2Fb.test%2F2"_s, u"看 \n https://c.test/"_s};
    QCOMPARE(second_copy(folder.path(), data_root, handed), Role::handed_over);
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(arrived.at(0).at(0).toStringList(), handed);
    // And the next copy too.
    QCOMPARE(second_copy(folder.path(), data_root, {u"https://d.test/"_s}), Role::handed_over);
    QTRY_COMPARE(arrived.size(), 2);
    QCOMPARE(arrived.at(1).at(0).toStringList(), QStringList{u"https://d.test/"_s});
}

void InstanceChannelTest::start_withoutAddresses_whileAnotherAnswers_runsAlone() {
    const QTemporaryDir folder;
    InstanceChannel first(folder.path(), data_root);
    QSignalSpy arrived(&first, &InstanceChannel::addressesArrived);
    QCOMPARE(first.start({}), Role::serving);
    QCOMPARE(second_copy(folder.path(), data_root, {}), Role::alone);
    // Whoever answers stays the one.
    QCOMPARE(second_copy(folder.path(), data_root, {u"https://a.test/"_s}), Role::handed_over);
    QTRY_COMPARE(arrived.size(), 1);
}

#ifndef _WIN32
void InstanceChannelTest::start_socketLeftByAnEndedCopy_isTakenOver() {
    const QTemporaryDir folder;
    InstanceChannel channel(folder.path(), data_root);
    QVERIFY(leave_dead_socket(channel.socket_path()));
    QSignalSpy arrived(&channel, &InstanceChannel::addressesArrived);

    QCOMPARE(channel.start({}), Role::serving);
    QCOMPARE(second_copy(folder.path(), data_root, {u"https://a.test/"_s}), Role::handed_over);
    QTRY_COMPARE(arrived.size(), 1);
}
#endif

void InstanceChannelTest::start_otherDataFolder_answersOnItsOwn() {
    const QTemporaryDir folder;
    InstanceChannel first(folder.path(), data_root);
    QSignalSpy arrived(&first, &InstanceChannel::addressesArrived);
    QCOMPARE(first.start({}), Role::serving);

    InstanceChannel portable(folder.path(), "/media/stick/lorvane");
    QVERIFY(portable.socket_path() != first.socket_path());
    QCOMPARE(portable.start({u"https://a.test/"_s}), Role::serving);
    QCOMPARE(arrived.size(), 0);
}

// Another user's copy over a data folder of the same name (a portable copy both use, or the same
// --data-dir) has its own folder of locks, and on Windows its own pipe although pipes share one
// namespace for every user: each answers on its own.
void InstanceChannelTest::start_otherUsersFolder_answersOnItsOwn() {
    const QTemporaryDir mine;
    const QTemporaryDir theirs;
    InstanceChannel first(mine.path(), data_root);
    QSignalSpy arrived(&first, &InstanceChannel::addressesArrived);
    QCOMPARE(first.start({}), Role::serving);

    InstanceChannel other_user(theirs.path(), data_root);
    QVERIFY(other_user.socket_path() != first.socket_path());
    QCOMPARE(other_user.start({u"https://a.test/"_s}), Role::serving);
    QCOMPARE(arrived.size(), 0);
}

void InstanceChannelTest::start_withoutAFolder_runsAlone() {
    InstanceChannel channel(QString(), data_root);
    QCOMPARE(channel.start({u"https://a.test/"_s}), Role::alone);
}

void InstanceChannelTest::answer_messageNoCopySends_isDroppedAndTheChannelGoesOn() {
    const QTemporaryDir folder;
    InstanceChannel first(folder.path(), data_root);
    QSignalSpy arrived(&first, &InstanceChannel::addressesArrived);
    QCOMPARE(first.start({}), Role::serving);

    // A length beyond any command line, and a length whose bytes are no list of strings.
    QCOMPARE(answer_to(first.socket_path(), QByteArray("\xff\xff\xff\xff", 4) + "https://a.test/"), QByteArray());
    QCOMPARE(answer_to(first.socket_path(), QByteArray("\x00\x00\x00\x03", 4) + "abc"), QByteArray());
    QCOMPARE(arrived.size(), 0);

    QCOMPARE(second_copy(folder.path(), data_root, {u"https://a.test/"_s}), Role::handed_over);
    QTRY_COMPARE(arrived.size(), 1);
}

QTEST_GUILESS_MAIN(InstanceChannelTest)
#include "instance_channel_test.moc"
