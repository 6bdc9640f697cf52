// The web engine's page view, built as a module of its own that the program loads when the
// first browser window is made (CreateBrowserView); nothing else links the engine.
#include "office/browser/Unbrowserview.h"

#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace {

// Wraps a QWebEngineView and translates its signals into those of TBrowserView. The inner view is
// a child of this widget and goes with it. The navigation calls pass straight through, while the
// loading state is kept here from the engine's start and finish signals.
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
            // The address is announced before the command state, so a listener that checks back
            // and forward already knows the new page.
            Q_EMIT UrlChanged(url);
            Q_EMIT CommandStateChanged();
        });
        connect(view_, &QWebEngineView::loadStarted, this, [this] {
            // The flag changes before the signals go out, because a listener such as the browser
            // window asks IsLoading() from within them.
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

} // namespace

// C linkage keeps the exported name unmangled, so the loading program can look it up as plain
// text; renaming it breaks that lookup. The view belongs to `parent`, or to the caller when
// `parent` is null.
extern "C" Q_DECL_EXPORT TBrowserView *TarnwickCreateWebEngineView(QWidget *parent)
{
    return new WebEngineBrowserView(parent);
}
