#pragma once

// One address loaded in a page of its own, in an off-the-record profile of its own, until it has a
// verdict: the first media request of the page or any of its frames ("plays"), nothing within the
// grace time after the load ("no-video", with the page's visible text), or a failure of the load or
// the time limit ("failed").

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace lorvane::probe {

class MediaWatch;
class QuietPage;

struct Verdict {
    QString address; // as it was given
    QString verdict; // "plays", "no-video" or "failed"
    qint64 ms = 0;   // to the first media request for "plays"; else the time the page had
    QString reason;
};

class PageCheck : public QObject {
    Q_OBJECT
public:
    PageCheck(QString address, QUrl url, int timeout_ms, QObject* parent = nullptr);
    ~PageCheck() override;
    PageCheck(const PageCheck&) = delete;
    PageCheck& operator=(const PageCheck&) = delete;

    void start();

signals:
    // Once; the page has been stopped and is no more.
    void finished(const lorvane::probe::Verdict& verdict);

private:
    void media_requested(const QUrl& url);
    void loading_changed(const QWebEngineLoadingInfo& info);
    void time_is_up();
    void report_visible_text();
    void finish(const QString& verdict, const QString& reason, qint64 ms);
    void end_page();

    QString address_;
    QUrl url_;
    int timeout_ms_;
    QWebEngineProfile* profile_ = nullptr;
    MediaWatch* watch_ = nullptr;
    QuietPage* page_ = nullptr;
    QElapsedTimer since_start_;
    QTimer limit_;
    QTimer grace_;
    bool loaded_ = false;
    bool done_ = false;
};

} // namespace lorvane::probe
