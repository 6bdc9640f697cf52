#include "office/browser/Unbrowserview.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPrinter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <functional>

#include <QDir>
#include <QFile>
#include <QLibrary>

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


} // namespace

TBrowserView *CreateTextBrowserView(QWidget *parent)
{
    return new TextBrowserView(parent);
}

namespace {

using WebViewFactory = TBrowserView *(*)(QWidget *);

// The web engine lives in a module of its own, loaded when the first browser window is
// made: it is a large library tree (Chromium) that no window of the start needs. A
// program that cannot load it shows pages in the text view.
WebViewFactory LoadWebEngineModule()
{
    static WebViewFactory factory = [] () -> WebViewFactory {
#ifdef TARNWICK_HAVE_WEBENGINE
        QStringList places = {QCoreApplication::applicationDirPath()};
        const QString configured = qEnvironmentVariable("TARNWICK_MODULE_DIR");
        if (!configured.isEmpty())
            places.prepend(configured);
        for (const QString &dir : places) {
            const QString file = QDir(dir).filePath(QStringLiteral(TARNWICK_WEBENGINE_MODULE));
            if (!QFile::exists(file))
                continue;
            QLibrary module(file);
            if (auto make = reinterpret_cast<WebViewFactory>(module.resolve("TarnwickCreateWebEngineView")))
                return make;
            qWarning().noquote() << "the web engine module does not load:" << module.errorString();
        }
#endif
        return nullptr;
    }();
    return factory;
}

} // namespace

TBrowserView *CreateBrowserView(QWidget *parent)
{
    if (const WebViewFactory make = LoadWebEngineModule())
        return make(parent);
    return new TextBrowserView(parent);
}

void PrepareBrowserEngine()
{
#ifdef TARNWICK_HAVE_WEBENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
}
