#pragma once

// A stand-in for lorvane-probe (fake_probe.py) in a folder of its own: a small executable script that
// answers as the test's rules say and logs what it was asked, so that the play checks are tested
// without the web engine.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

namespace lorvane::test {

class FakeProbe {
public:
    explicit FakeProbe(const QJsonObject& rules) {
        QFile rules_file(dir_.filePath(QStringLiteral("rules.json")));
        if (rules_file.open(QIODevice::WriteOnly)) {
            rules_file.write(QJsonDocument(rules).toJson());
        }
        QFile script(path());
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\nexec '" LORVANE_PYTHON "' '" LORVANE_FAKE_PROBE_SCRIPT "' '" +
                         QFile::encodeName(rules_file.fileName()) + "' '" + QFile::encodeName(log_path()) +
                         "' \"$@\"\n");
        }
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return dir_.filePath(QStringLiteral("lorvane-probe")); }
    QString log_path() const { return dir_.filePath(QStringLiteral("probe.log")); }

    // The log's lines: "args ..." per start, "asked <address> <in hand>" per address, "end".
    QStringList log() const {
        QFile file(log_path());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The addresses asked for, in order.
    QStringList asked() const {
        QStringList addresses;
        for (const QString& line : log()) {
            if (line.startsWith(QStringLiteral("asked "))) {
                addresses << line.section(u' ', 1, 1);
            }
        }
        return addresses;
    }
    // The most addresses the probe held unanswered at once.
    int most_in_hand() const {
        int most = 0;
        for (const QString& line : log()) {
            if (line.startsWith(QStringLiteral("asked "))) {
                most = std::max(most, line.section(u' ', 2, 2).toInt());
            }
        }
        return most;
    }

private:
    QTemporaryDir dir_;
};

// One answer rule of the fake probe.
inline QJsonObject probe_answer(const QString& contains, const QString& verdict, int ms, const QString& reason = {},
                                int delay_ms = 0) {
    return QJsonObject{{QStringLiteral("contains"), contains}, {QStringLiteral("verdict"), verdict},
                       {QStringLiteral("ms"), ms},           {QStringLiteral("reason"), reason},
                       {QStringLiteral("delay_ms"), delay_ms}};
}

} // namespace lorvane::test
