#pragma once
// The embedded browser: a page view with an address bar and its history, the navigation
// bar, the link buttons of the browse settings and a status bar. Which bars show depends on
// the page mode the opener sets. Pages open only with the schemes a browser page may have
// (http, https, about, a local file); "mailto:" goes to the desktop's mail program.
#include "office/browser/Unbrowseoption.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;
class TBrowserView;

// While it exists the window is the open browser of its settings (frmMainBrowse).
class TfrmMainBrowse : public QWidget, public TBrowserWindow
{
    Q_OBJECT
public:
    // With no view given, the engine's own (CreateBrowserView).
    explicit TfrmMainBrowse(QWidget *owner = nullptr, TBrowserView *view = nullptr);
    ~TfrmMainBrowse() override;

    // Inputs, set before the window is shown.
    int PageMode = 3;
    QString StartAddress; // at most 230 characters

    TBrowserView *wbWWW = nullptr;
    QStatusBar *sbState = nullptr;
    QLabel *statusText = nullptr;
    QWidget *pnUrl = nullptr;
    QComboBox *cbUrl = nullptr;
    QPushButton *sbGo = nullptr;
    QWidget *pnMenu = nullptr;
    QPushButton *sbOption = nullptr;
    QPushButton *sbHome = nullptr;
    QPushButton *sbNews = nullptr;
    QPushButton *sbTv = nullptr;
    QPushButton *sbUtil = nullptr;
    QWidget *pnGopage = nullptr;
    QToolButton *tbBack = nullptr;
    QToolButton *tbBefore = nullptr;
    QToolButton *tbStop = nullptr;
    QToolButton *tbRefresh = nullptr;
    QToolButton *tbHome = nullptr;
    QToolButton *tbMail = nullptr;
    QToolButton *tbPrint = nullptr;

    // The address the page opens for a typed one: "about:blank" for fewer than 7
    // characters and for schemes a page may not have; a bare host becomes http.
    static QUrl PageUrl(const QString &address);

    void Navigate(const QString &address);
    void sbGoClick();
    void EnterPressed();
    void ApplyPageMode();
    void ShowAddressBar(bool show) override;
    void sbOptionClick();
    QUrl CurrentUrl() const override;

    // Opens mailto: pages; tests replace it.
    std::function<void(const QUrl &)> openMail;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddHistory(const QString &text);
    void UpdateCommands();
    bool enterFlag_ = false;
    bool shownOnce_ = false;
};
