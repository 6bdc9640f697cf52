/*
 * Builds the browser window in code and ties its bars to a TBrowserView. Addresses from the
 * address bar, the link and home buttons and StartAddress run through Navigate, where PageUrl
 * turns the text into a permitted URL that goes to the page view or, for mail, to openMail. The
 * view answers with signals that refresh the address field, the status text and the enabled
 * buttons. PageMode and StartAddress are read at the first show, so an opener has to set them
 * before that.
 */
#include "office/browser/Unmainbrowse.h"

#include "core/data/Undm.h"
#include "office/browser/Unbrowserview.h"
#include "core/text/Untext.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kStartAddressLength = 230;

} // namespace

TfrmMainBrowse::TfrmMainBrowse(QWidget *owner, TBrowserView *view) : QWidget(owner)
{
    setObjectName(QStringLiteral("frmMainBrowse"));
    setWindowTitle(U("Pemberlyn 웹브라우즈"));
    frmMainBrowse = this;
    wbWWW = view ? view : CreateBrowserView(this);
    // A view handed in becomes this window's child and is deleted with it.
    wbWWW->setParent(this);
    wbWWW->setObjectName(QStringLiteral("wbWWW"));

    // Link buttons.
    pnMenu = new QWidget(this);
    pnMenu->setObjectName(QStringLiteral("pnMenu"));
    auto *menu = new QHBoxLayout(pnMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    auto push = [this](QWidget *parent, const char *name, const QString &text) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    sbOption = push(pnMenu, "sbOption", U("환경설정"));
    sbHome = push(pnMenu, "sbHome", U("홈"));
    sbNews = push(pnMenu, "sbNews", U("뉴스 새소식"));
    sbTv = push(pnMenu, "sbTv", U("TV 정보"));
    sbUtil = push(pnMenu, "sbUtil", U("기타"));
    menu->addWidget(sbOption);
    for (QPushButton *b : {sbHome, sbNews, sbTv, sbUtil})
        menu->addWidget(b);
    menu->addStretch(1);

    // Navigation bar.
    pnGopage = new QWidget(this);
    pnGopage->setObjectName(QStringLiteral("pnGopage"));
    auto *nav = new QHBoxLayout(pnGopage);
    nav->setContentsMargins(0, 0, 0, 0);
    auto tool = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(pnGopage);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        return b;
    };
    tbBack = tool("tbBack", U("뒤로"));
    tbBefore = tool("tbBefore", U("앞으로"));
    tbStop = tool("tbStop", U("중지"));
    tbRefresh = tool("tbRefresh", U("새로고침"));
    tbHome = tool("tbHome", U("홈"));
    tbMail = tool("tbMail", U("메일"));
    tbPrint = tool("tbPrint", U("인쇄"));
    for (QToolButton *b : {tbBack, tbBefore, tbStop, tbRefresh, tbHome, tbMail, tbPrint})
        nav->addWidget(b);
    nav->addStretch(1);

    // Address bar.
    pnUrl = new QWidget(this);
    pnUrl->setObjectName(QStringLiteral("pnUrl"));
    auto *url = new QHBoxLayout(pnUrl);
    url->setContentsMargins(0, 0, 0, 0);
    cbUrl = new QComboBox(pnUrl);
    cbUrl->setObjectName(QStringLiteral("cbUrl"));
    cbUrl->setEditable(true);
    // NoInsert leaves the history list to AddHistory, which keeps duplicates out.
    cbUrl->setInsertPolicy(QComboBox::NoInsert);
    cbUrl->lineEdit()->setMaxLength(kStartAddressLength);
    cbUrl->lineEdit()->installEventFilter(this);
    sbGo = push(pnUrl, "sbGo", QStringLiteral("Go"));
    url->addWidget(new QLabel(U("주소"), pnUrl));
    url->addWidget(cbUrl, 1);
    url->addWidget(sbGo);

    sbState = new QStatusBar(this);
    sbState->setObjectName(QStringLiteral("sbState"));
    statusText = new QLabel(sbState);
    statusText->setMinimumWidth(400);
    sbState->addWidget(statusText);
    sbState->addWidget(new QLabel(sbState));
    sbState->addWidget(new QLabel(sbState));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnMenu);
    layout->addWidget(pnGopage);
    layout->addWidget(pnUrl);
    layout->addWidget(wbWWW, 1);
    layout->addWidget(sbState);

    openMail = [](const QUrl &mail) { QDesktopServices::openUrl(mail); };

    connect(wbWWW, &TBrowserView::UrlChanged, this, [this](const QUrl &u) {
        if (!u.isEmpty())
            cbUrl->setEditText(u.toString());
    });
    // The end of a load, good or failed, puts the view's own address in the field and replaces
    // whatever was typed there meanwhile.
    connect(wbWWW, &TBrowserView::LoadFinished, this, [this] { cbUrl->setEditText(wbWWW->Url().toString()); });
    connect(wbWWW, &TBrowserView::StatusText, statusText, &QLabel::setText);
    connect(wbWWW, &TBrowserView::CommandStateChanged, this, &TfrmMainBrowse::UpdateCommands);
    connect(sbGo, &QPushButton::clicked, this, &TfrmMainBrowse::sbGoClick);
    // Navigate clears enterFlag_, so after one such choice the next one just fills the field until
    // Enter is pressed again.
    connect(cbUrl, &QComboBox::textActivated, this, [this](const QString &text) {
        // After an Enter, choosing an entry of the history opens it at once.
        if (enterFlag_)
            Navigate(text);
    });
    connect(tbBack, &QToolButton::clicked, this, [this] { wbWWW->Back(); });
    connect(tbBefore, &QToolButton::clicked, this, [this] { wbWWW->Forward(); });
    connect(tbStop, &QToolButton::clicked, this, [this] { wbWWW->Stop(); });
    connect(tbRefresh, &QToolButton::clicked, this, [this] { wbWWW->Reload(); });
    connect(tbHome, &QToolButton::clicked, this, [this] { Navigate(Dm ? Dm->BrowseSettings.www_address : QString()); });
    connect(tbMail, &QToolButton::clicked, this, [this] { openMail(QUrl(QStringLiteral("mailto:"))); });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            wbWWW->Print(&printer);
    });
    // The member pointer lets one lambda serve the four link buttons. The address is read at the
    // click, so a changed setting counts at once; without Dm the click does nothing.
    auto link = [this](QPushButton *b, QString BrowseSettings::*field) {
        connect(b, &QPushButton::clicked, this, [this, field] {
            if (Dm)
                Navigate(Dm->BrowseSettings.*field);
        });
    };
    link(sbHome, &BrowseSettings::www_home);
    link(sbNews, &BrowseSettings::www_news);
    link(sbTv, &BrowseSettings::www_tv);
    link(sbUtil, &BrowseSettings::www_util);
    connect(sbOption, &QPushButton::clicked, this, &TfrmMainBrowse::sbOptionClick);
    // The view has sent no signal yet, so the buttons get their first state here.
    UpdateCommands();
}

TfrmMainBrowse::~TfrmMainBrowse()
{
    // A window made later has put itself in frmMainBrowse, and an older one must not clear that
    // pointer when it goes.
    if (frmMainBrowse == this)
        frmMainBrowse = nullptr;
}

QUrl TfrmMainBrowse::PageUrl(const QString &address)
{
    const QString text = address.trimmed();
    const QUrl blank(QStringLiteral("about:blank"));
    if (text.size() < 7)
        return blank;
    QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about")
        || scheme == QLatin1String("file") || scheme == QLatin1String("mailto"))
        return url;
    return blank;
}

// Clearing enterFlag_ comes first, so it happens on the mail path too. Mail returns early: it
// neither replaces start_page nor moves the page view.
void TfrmMainBrowse::Navigate(const QString &address)
{
    enterFlag_ = false;
    const QUrl url = PageUrl(address);
    if (url.scheme() == QLatin1String("mailto")) {
        openMail(url);
        return;
    }
    // The page asked for is remembered in the settings in memory; it is never written.
    if (Dm)
        Dm->BrowseSettings.start_page = url.toString();
    wbWWW->Navigate(url);
}

QUrl TfrmMainBrowse::CurrentUrl() const
{
    return wbWWW->Url();
}

void TfrmMainBrowse::AddHistory(const QString &text)
{
    if (cbUrl->findText(text) < 0)
        cbUrl->insertItem(0, text);
}

void TfrmMainBrowse::sbGoClick()
{
    const QString text = cbUrl->currentText();
    // Shorter text would open the blank page, so it is kept out of the history.
    if (text.size() >= 7)
        AddHistory(text);
    Navigate(text);
}

// The text is copied first because navigating can rewrite the field through UrlChanged. Afterwards
// the typed text is put back, and enterFlag_ is set last since Navigate clears it.
void TfrmMainBrowse::EnterPressed()
{
    const QString text = cbUrl->currentText();
    AddHistory(text);
    Navigate(text);
    cbUrl->setEditText(text);
    enterFlag_ = true;
}

bool TfrmMainBrowse::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is used up here, so the line edit does not handle it as well. Another key means the
    // user is editing again and ends the state that EnterPressed set.
    if (watched == cbUrl->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EnterPressed();
            return true;
        }
        enterFlag_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

// Modes 0 and 4 show the page without bars. Modes 1 and 2 show the menu and navigation bars but no
// link buttons; 3, 5 and above add the links. The address bar needs a mode with links and show_url
// equal to 1, so mode 2 hides it whatever the setting says.
void TfrmMainBrowse::ApplyPageMode()
{
    const int mode = PageMode;
    const bool links = mode == 3 || mode == 5 || mode > 5;
    const bool bars = mode != 0 && mode != 4;
    const bool url = links && Dm && Dm->BrowseSettings.show_url == 1;
    for (QPushButton *b : {sbHome, sbNews, sbTv, sbUtil})
        b->setVisible(links);
    pnMenu->setVisible(bars);
    pnGopage->setVisible(bars);
    pnUrl->setVisible(url);
}

void TfrmMainBrowse::ShowAddressBar(bool show)
{
    pnUrl->setVisible(show);
}

void TfrmMainBrowse::UpdateCommands()
{
    tbBack->setEnabled(wbWWW->CanGoBack());
    tbBefore->setEnabled(wbWWW->CanGoForward());
    tbStop->setEnabled(wbWWW->IsLoading());
}

void TfrmMainBrowse::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    // Hiding and showing the window again keeps the page the user is on.
    shownOnce_ = true;
    ApplyPageMode();
    const QString start = StartAddress.left(kStartAddressLength);
    Navigate(start.size() < 6 ? QStringLiteral("about:blank") : start);
}

void TfrmMainBrowse::sbOptionClick()
{
    TfrmBrowseoption dialog(this);
    dialog.exec();
}
