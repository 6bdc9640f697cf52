#include "office/browser/Unbrowserview.h"
#include "core/platform/ProgramModule.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPrinter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <functional>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt Gui's own setter of the context that every OpenGL context of the process shares with;
// exported, but declared only in a private header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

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

#ifdef TARNWICK_HAVE_WEBENGINE
// The web engine draws through OpenGL contexts that share with one context of the process.
// Qt makes that context as the application starts when Qt::AA_ShareOpenGLContexts is set,
// and making it loads the GL driver: with software rendering that is Mesa and its LLVM
// compiler, about 55 MB in every start, though no window of the start draws with GL. So it is
// made here, the way Qt makes it, the first time a browser view is made and before the
// engine's module loads; the engine finds it as it would have found Qt's.
void ShareGlContextsForTheEngine()
{
    static bool done = false;
    if (done || !qGuiApp)
        return;
    done = true;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        qWarning("no OpenGL context for the web engine to share; it draws without one");
    qt_gl_set_global_share_context(context);
    // The engine's own clean-up was registered after this one and runs before it.
    qAddPostRoutine([] {
        QOpenGLContext *shared = QOpenGLContext::globalShareContext();
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}
#endif

// The web engine lives in a module of its own, loaded when the first browser window is
// made: it is a large library tree (Chromium) that no window of the start needs. A
// program that cannot load it shows pages in the text view.
WebViewFactory LoadWebEngineModule()
{
    static WebViewFactory factory = [] () -> WebViewFactory {
#ifdef TARNWICK_HAVE_WEBENGINE
        QString error;
        if (auto make = reinterpret_cast<WebViewFactory>(platform::ResolveProgramModule(
                QStringLiteral(TARNWICK_WEBENGINE_MODULE), "TarnwickCreateWebEngineView", &error, ShareGlContextsForTheEngine)))
            return make;
        qWarning().noquote() << "no web engine:" << error;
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
