#pragma once

// A program folder of its own for each GUI test: a fresh temporary folder whose data file is written
// byte for byte, so a test shows exactly the file it reads, and the services the windows are given
// over it. Those services reach nothing outside the test: no fetch leaves the process unless a test
// gives its own fetcher, the browser is never asked, and the clock stands still.

#include "store/data_file.h"
#include "text/text.h"
#include "ui/kit/services.h"
#include "ui/kit/widget_text.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <ctime>
#include <functional>

namespace lorvane::test {

// The lines (UTF-8 here, GBK in the file), each ended by CR LF.
inline Text file_of(const QStringList& lines) {
    Text file;
    for (const QString& line : lines) {
        file += from_qstring(line) + "\r\n";
    }
    return file;
}

// 17 June 2020, 9:05:03 UTC: its record key is "2020年6月17日9时5分3秒" when the local zone is UTC.
inline constexpr std::time_t fixed_moment = 1592384703;

class DataDir {
public:
    DataDir() = default;
    // A folder whose name begins with `name` (in the temporary folder), for names the file system
    // must carry through, such as Chinese ones.
    explicit DataDir(const QString& name) : dir_(QDir::temp().filePath(name + QStringLiteral("-XXXXXX"))) {}
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    bool valid() const { return dir_.isValid(); }
    // The folder as the program's paths are: the file system's bytes on POSIX systems, GBK text with
    // the system's separators on Windows.
#ifdef _WIN32
    Text folder() const { return from_qstring(QDir::toNativeSeparators(dir_.path())); }
#else
    Text folder() const { return QFile::encodeName(dir_.path()).toStdString(); }
#endif
    QString data_folder() const { return dir_.filePath(QStringLiteral("Data")); }
    QString data_file() const { return dir_.filePath(QStringLiteral("Data/URL.ini")); }

    // The data file of this folder, as the store sees it.
    DataFile data() const { return DataFile(folder()); }

    // Services over this folder: every fetch answers nothing before it returns, the browser
    // hand-off does nothing, and the clock stands at fixed_moment. Tests replace what they look at.
    Services services() const {
        return Services{
            .data = data(),
            .clock = [] { return fixed_moment; },
            .fetch = [](const Text&, QObject&, const std::function<void(const HttpResponse&)>& done) {
                done(HttpResponse{});
            },
            .open_browser = [](const Text&) {},
            .check_play = {},
            .announcement_endpoint = {},
        };
    }

    // Writes Data/URL.ini with exactly these bytes, making the folder first.
    bool write_data_file(const Text& bytes) const {
        if (!QDir().mkpath(data_folder())) {
            return false;
        }
        QFile file(data_file());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        const auto size = static_cast<qint64>(bytes.size());
        return file.write(bytes.data(), size) == size;
    }

    // The data file's bytes as they are on disk now; empty when there is none.
    Text read_data_file() const {
        QFile file(data_file());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return file.readAll().toStdString();
    }

private:
    QTemporaryDir dir_;
};

} // namespace lorvane::test
