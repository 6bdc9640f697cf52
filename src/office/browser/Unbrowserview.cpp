#include "office/browser/Unbrowserview.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <functional>

#ifdef TARNWICK_HAVE_WEBENGINE
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace {

// The fallback: QTextBrowser shows HTML of local files; it keeps its own history.
class TextBrowserView : public TBrowserView
{
public:
    explicit TextBrowserView(QWidget *parent) : TBrowserView(parent)
    {
        browser_ = new QTextBrowser(this);
        browser_->setOpenLinks(true);
        browser_->setOpenExternalLinks(false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
        connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
            current_ = url;
            Q_EMIT UrlChanged(url);
            Q_EMIT LoadFinished(true);
            Q_EMIT CommandStateChanged();
        });
        connect(browser_, qOverload<const QUrl &>(&QTextBrowser::highlighted), this,
                [this](const QUrl &url) { Q_EMIT StatusText(url.toString()); });
    }
    void Navigate(const QUrl &url) override
    {
        Q_EMIT LoadStarted();
        current_ = url;
        if (url.isLocalFile() || url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("qrc")) {
            browser_->setSource(url.scheme() == QLatin1String("about") ? QUrl() : url);
            if (url.scheme() == QLatin1String("about")) {
                browser_->clear();
                current_ = url;
                Q_EMIT UrlChanged(url);
                Q_EMIT LoadFinished(true);
            }
        } else {
            // The text view reaches no network: it says so instead of a page.
            current_ = url;
            browser_->setHtml(QStringLiteral("<p>%1</p>").arg(url.toString().toHtmlEscaped()));
            Q_EMIT UrlChanged(url);
            Q_EMIT LoadFinished(false);
        }
        Q_EMIT CommandStateChanged();
    }
    QUrl Url() const override { return current_; }
    void Back() override { browser_->backward(); }
    void Forward() override { browser_->forward(); }
    void Stop() override {}
    void Reload() override { browser_->reload(); }
    bool CanGoBack() const override { return browser_->isBackwardAvailable(); }
    bool CanGoForward() const override { return browser_->isForwardAvailable(); }
    bool IsLoading() const override { return false; }
    void PageText(const std::function<void(const QString &)> &done) const override { done(browser_->toPlainText()); }
    void Print(QPrinter *printer) override { browser_->print(printer); }
    QString Engine() const override { return QStringLiteral("text"); }

private:
    QTextBrowser *browser_ = nullptr;
    QUrl current_;
};

#ifdef TARNWICK_HAVE_WEBENGINE
class WebEngineBrowserView : public TBrowserView
{
public:
    explicit WebEngineBrowserView(QWidget *parent) : TBrowserView(parent)
    {
        view_ = new QWebEngineView(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        connect(view_, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
            Q_EMIT UrlChanged(url);
            Q_EMIT CommandStateChanged();
        });
        connect(view_, &QWebEngineView::loadStarted, this, [this] {
            loading_ = true;
            Q_EMIT LoadStarted();
            Q_EMIT CommandStateChanged();
        });
        connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
            loading_ = false;
            Q_EMIT LoadFinished(ok);
            Q_EMIT CommandStateChanged();
        });
        connect(view_->page(), &QWebEnginePage::linkHovered, this, [this](const QString &url) { Q_EMIT StatusText(url); });
    }
    void Navigate(const QUrl &url) override { view_->setUrl(url); }
    QUrl Url() const override { return view_->url(); }
    void Back() override { view_->back(); }
    void Forward() override { view_->forward(); }
    void Stop() override { view_->stop(); }
    void Reload() override { view_->reload(); }
    bool CanGoBack() const override { return view_->history()->canGoBack(); }
    bool CanGoForward() const override { return view_->history()->canGoForward(); }
    bool IsLoading() const override { return loading_; }
    void PageText(const std::function<void(const QString &)> &done) const override
    {
        view_->page()->toPlainText(done);
    }
    void Print(QPrinter *printer) override { view_->print(printer); }
    QString Engine() const override { return QStringLiteral("webengine"); }

private:
    QWebEngineView *view_ = nullptr;
    bool loading_ = false;
};
#endif

} // namespace

TBrowserView *CreateTextBrowserView(QWidget *parent)
{
    return new TextBrowserView(parent);
}

TBrowserView *CreateBrowserView(QWidget *parent)
{
#ifdef TARNWICK_HAVE_WEBENGINE
    return new WebEngineBrowserView(parent);
#else
    return new TextBrowserView(parent);
#endif
}

void PrepareBrowserEngine()
{
#ifdef TARNWICK_HAVE_WEBENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
}
