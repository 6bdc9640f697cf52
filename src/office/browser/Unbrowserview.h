#pragma once
// The page view of the embedded browser, behind a small interface so that the rest of the
// program and the tests do not depend on the web engine: Qt WebEngine when the build has
// it, otherwise a plain text browser that shows local and simple pages.
#include <QUrl>
#include <QWidget>

#include <functional>

class QPrinter;

class TBrowserView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void Navigate(const QUrl &url) = 0;
    virtual QUrl Url() const = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual bool IsLoading() const = 0;
    // The page's text (what the user reads). The answer may come later, and comes once more
    // (empty) when the page goes: `done` must not hold on to anything shorter-lived.
    virtual void PageText(const std::function<void(const QString &)> &done) const = 0;
    virtual void Print(QPrinter *printer) = 0;
    // The name of the engine behind the view ("webengine" or "text").
    virtual QString Engine() const = 0;

Q_SIGNALS:
    void UrlChanged(const QUrl &url);
    void LoadStarted();
    void LoadFinished(bool ok);
    void StatusText(const QString &text);
    // Back, forward or loading changed.
    void CommandStateChanged();
};

// Qt WebEngine when built with it (TARNWICK_HAVE_WEBENGINE), else the text view.
TBrowserView *CreateBrowserView(QWidget *parent);
TBrowserView *CreateTextBrowserView(QWidget *parent);
