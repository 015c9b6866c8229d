#include "page_check.h"

#include "setup.h"

#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace lorvane::probe {

using namespace Qt::Literals::StringLiterals;

// Sees every request of the profile's page, from the page itself and from every frame in it, other
// origins' frames and workers included. Media requests are blocked: their first sight is the verdict,
// and the video itself need not come down.
class MediaWatch : public QWebEngineUrlRequestInterceptor {
public:
    explicit MediaWatch(std::function<void(const QUrl&)> seen, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), seen_(std::move(seen)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const bool media = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMedia ||
                           is_media_path(info.requestUrl().path(QUrl::FullyEncoded).toStdString());
        if (media) {
            info.block(true);
            seen_(info.requestUrl());
        }
    }

private:
    std::function<void(const QUrl&)> seen_;
};

// A page that opens no windows, shows no dialogs and keeps its console to itself.
class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
};

namespace {

// Chromium's net error for a connection or answer that took too long (net::ERR_TIMED_OUT and
// net::ERR_CONNECTION_TIMED_OUT).
constexpr int net_timed_out = -7;
constexpr int net_connection_timed_out = -118;
// The longest media address given as the reason of a "plays" verdict.
constexpr std::size_t media_address_characters = 200;

QString failure_reason(const QWebEngineLoadingInfo& info) {
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        return u"HTTP "_s + QString::number(info.errorCode());
    }
    if (info.errorCode() == net_timed_out || info.errorCode() == net_connection_timed_out) {
        return u"超时"_s;
    }
    return u"连接失败"_s;
}

void configure(QWebEngineProfile& profile) {
    profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile.setSpellCheckEnabled(false);
    QWebEngineSettings* settings = profile.settings();
    // A player that waits for a click never starts here; the sound is muted anyway.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

void refuse_requests(QWebEnginePage& page) {
    page.setAudioMuted(true);
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                     [&page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page.setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(&page, &QWebEnginePage::fullScreenRequested,
                     [](QWebEngineFullScreenRequest request) { request.reject(); });
    QObject::connect(&page, &QWebEnginePage::registerProtocolHandlerRequested,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
}

} // namespace

PageCheck::PageCheck(QString address, QUrl url, int timeout_ms, QObject* parent)
    : QObject(parent), address_(std::move(address)), url_(std::move(url)), timeout_ms_(timeout_ms) {
    // A coarse timer may fire 5 % early: a page would be given up before its time.
    limit_.setTimerType(Qt::PreciseTimer);
    grace_.setTimerType(Qt::PreciseTimer);
    limit_.setSingleShot(true);
    grace_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &PageCheck::time_is_up);
    connect(&grace_, &QTimer::timeout, this, &PageCheck::report_visible_text);
}

PageCheck::~PageCheck() {
    end_page();
}

void PageCheck::start() {
    // No storage name: off the record, nothing kept on the disk.
    profile_ = new QWebEngineProfile(this);
    configure(*profile_);
    // The interceptor is called on this thread; the verdict waits for the event loop, so that the
    // page is not ended from inside its own request.
    watch_ = new MediaWatch(
        [this](const QUrl& url) {
            QMetaObject::invokeMethod(this, [this, url] { media_requested(url); }, Qt::QueuedConnection);
        },
        profile_);
    profile_->setUrlRequestInterceptor(watch_);
    page_ = new QuietPage(profile_);
    refuse_requests(*page_);
    connect(page_, &QWebEnginePage::loadingChanged, this, &PageCheck::loading_changed);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        finish(u"failed"_s, u"页面进程退出"_s, since_start_.elapsed());
    });
    since_start_.start();
    limit_.start(timeout_ms_);
    page_->load(url_);
}

void PageCheck::media_requested(const QUrl& url) {
    const QString shown = url.toDisplayString().left(static_cast<qsizetype>(media_address_characters));
    finish(u"plays"_s, shown, since_start_.elapsed());
}

void PageCheck::loading_changed(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A page that moves on by script loads again; its grace starts over.
        loaded_ = false;
        grace_.stop();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        loaded_ = true;
        grace_.start(std::min<qint64>(grace_ms, std::max<qint64>(0, limit_.remainingTime())));
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        finish(u"failed"_s, failure_reason(info), since_start_.elapsed());
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}

void PageCheck::time_is_up() {
    if (loaded_) {
        report_visible_text();
    } else {
        finish(u"failed"_s, u"超时"_s, since_start_.elapsed());
    }
}

void PageCheck::report_visible_text() {
    if (done_ || page_ == nullptr) {
        return;
    }
    grace_.stop();
    limit_.stop();
    const qint64 ms = since_start_.elapsed();
    page_->toPlainText([guard = QPointer<PageCheck>(this), ms](const QString& text) {
        if (guard) {
            const std::string cut = cut_text(text.toStdString(), reason_characters);
            guard->finish(u"no-video"_s, QString::fromStdString(cut), ms);
        }
    });
}

void PageCheck::finish(const QString& verdict, const QString& reason, qint64 ms) {
    if (done_) {
        return;
    }
    done_ = true;
    limit_.stop();
    grace_.stop();
    end_page();
    emit finished(Verdict{address_, verdict, ms, reason});
}

void PageCheck::end_page() {
    // The page goes before its profile; the profile takes the interceptor with it.
    if (page_ != nullptr) {
        page_->disconnect(this);
        page_->triggerAction(QWebEnginePage::Stop);
        delete page_;
        page_ = nullptr;
    }
    if (profile_ != nullptr) {
        profile_->deleteLater();
        profile_ = nullptr;
        watch_ = nullptr;
    }
}

} // namespace lorvane::probe
