/*
 * Tells the user who is calling: large windows for a known caller or an unregistered number, a
 * small notice that slides away, and a prompt to register a contact. The two large windows are
 * kept in knownPopup and unknownPopup; an opener takes one through CallerPopup, overwrites its
 * labels, stores the record and summary that its buttons hand on, enters it in the data module's
 * slot and shows it. Showing sets fonts, closing time and position; hiding stops the timer and
 * empties the slot. Notices are built anew, and later text changes reach only the one in
 * newestNotice.
 */
#include "core/services/OpenWindows.h"
#include "core/text/Untext.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ui/Unctipopup.h"

#include "core/data/Undm.h"
#include "core/settings/Unpathfunction.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {



// The frameless set replaces the titled one instead of adding to it. top_show is read while a
// window is being built, so a kept pop-up stays with the stay-on-top flag it was built with.
Qt::WindowFlags PopupFlags(bool frameless)
{
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (frameless)
        f = Qt::Tool | Qt::FramelessWindowHint;
    if (CurrentCtiSettings().top_show == 1)
        f |= Qt::WindowStaysOnTopHint;
    return f;
}

// A size of 0 or less leaves the size QFont picks itself, because Qt accepts only point sizes
// above 0. Bold needs exactly 1; other values give normal weight.
QFont PopupFont(const QString &name, int size, int bold)
{
    QFont font(name);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(bold == 1);
    return font;
}

QLabel *Named(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *Button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(U(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// With a 1920 x 1080 screen, a work area 1040 high and a 237 x 120 panel, the first notice stands
// at (1683, 960) and the second at (1683, 840).
QPoint NoticePosition(const QRect &screen, const QRect &workArea, const QSize &panel, int n)
{
    return QPoint(workArea.width() - panel.width(), screen.height() - panel.height() * n);
}

// The target starts above the notice and sinks 2 pixels a step; the notice stays where it is until
// the target has passed it, then follows. From top 960 and target 840, 60 steps (6 s) only bring
// the target level, step 61 moves the notice to 962, and with a work area 1040 high it reaches
// 1042 at step 101 and is done at step 102.
NoticeStep NoticeSlide(int top, int target, const QRect &workArea)
{
    if (top > workArea.height())
        return {target, top, true};
    target += 2;
    return {target, target > top ? target : top, false};
}

// 5 gives 5000. "No limit" is -1 and not 0, since a timer started with 0 would fire at once;
// showEvent starts the timer only for a delay above 0.
int PopupCloseDelayMs(int viewTime)
{
    return viewTime > 0 ? viewTime * 1000 : -1;
}

// ---------------------------------------------------------------- large pop-ups

TCtiPopup::TCtiPopup(QWidget *owner, const char *objectName) : QWidget(owner, PopupFlags(false))
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(U("발신자 정보 확인"));
    mmledTel = Named(this, "mmledTel");
    mmledTel->setAlignment(Qt::AlignCenter);
    mmledTel->setStyleSheet(QStringLiteral("QLabel { background: black; color: rgb(0,255,0); padding: 4px; }"));
    labTrunknumtitle = Named(this, "labTrunknumtitle");
    labTrunknumtitle->setAlignment(Qt::AlignCenter);
    labCallee = Named(this, "labCallee");
    labCallee->setAlignment(Qt::AlignRight);
    labMsg = Named(this, "labMsg");
    timTime = new QTimer(this);
    timTime->setSingleShot(true);
    connect(timTime, &QTimer::timeout, this, &QWidget::close);
}

// Runs for the close button, the timer and CallerPopup's hide alike. Without the stop, the time
// left from one ring would close the window early when the next ring shows it.
void TCtiPopup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed, it waits for the next ring: its slot in the data module says it is not open.
    timTime->stop();
    // The slot is emptied only if it holds this very window, so hiding one kind of pop-up leaves
    // the other's slot alone.
    if (Dm && Forms()->frmCtiViewManinfo == this)
        Forms()->frmCtiViewManinfo = nullptr;
    if (Dm && Forms()->frmCtiViewNoManinfo == this)
        Forms()->frmCtiViewNoManinfo = nullptr;
}

// Settings are read at each show and not in the constructor, because the window outlives many
// rings and must follow a changed font or view_time.
void TCtiPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const CtiSettings &cti = CurrentCtiSettings();
    mmledTel->setFont(PopupFont(cti.view_main_fontname, cti.view_main_fontsize, cti.view_main_fontbold));
    labTrunknumtitle->setFont(PopupFont(cti.view_sub_fontname, cti.view_sub_fontsize, cti.view_sub_fontbold));
    // view_time 0: the pop-up waits for a button.
    const int delay = PopupCloseDelayMs(cti.view_time);
    if (delay > 0)
        timTime->start(delay);
    // Both centres count: a work area of 1920 x 1040 has its centre at (959, 519), a window of 400
    // x 300 at (199, 149), so the window goes to (760, 370).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (cti.top_show == 1)
        raise();
}

// Puts the caption in column 0 and an empty value label in column 1; the opener fills the returned
// label for each ring.
QLabel *TCtiPopup::Row(QGridLayout *grid, int row, const char *caption, const char *name)
{
    grid->addWidget(new QLabel(U(caption), this), row, 0);
    QLabel *value = Named(this, name);
    grid->addWidget(value, row, 1);
    return value;
}

TfrmCtiViewManinfo::TfrmCtiViewManinfo(QWidget *owner) : TCtiPopup(owner, "frmCtiViewManinfo")
{
    auto *top = new QVBoxLayout(this);
    top->addWidget(labCallee);
    top->addWidget(mmledTel);
    top->addWidget(labTrunknumtitle);
    auto *middle = new QHBoxLayout;
    imgPhoto = Named(this, "imgPhoto");
    // The fixed size also serves LoadPhoto, which scales to imgPhoto->size() and may run before
    // the window has ever been laid out.
    imgPhoto->setFixedSize(177, 187);
    imgPhoto->setFrameShape(QFrame::Box);
    imgPhoto->setAlignment(Qt::AlignCenter);
    middle->addWidget(imgPhoto);
    auto *grid = new QGridLayout;
    labName = Row(grid, 0, "이    름", "labName");
    labOffice = Row(grid, 1, "회    사", "labOffice");
    labPhone = Row(grid, 2, "휴 대 폰", "labPhone");
    labHTel = Row(grid, 3, "집  전화", "labHTel");
    labOTel1 = Row(grid, 4, "직통전화", "labOTel1");
    labOTel2 = Row(grid, 5, "대표전화", "labOTel2");
    labConcern1 = Row(grid, 6, "관    계", "labConcern1");
    labDdname = Row(grid, 7, "담 당 자", "labDdname");
    // Stands under the values without a caption; the opener shows it only when further contacts
    // share the number.
    labEtc_number = Named(this, "labEtc_number");
    grid->addWidget(labEtc_number, 8, 1);
    middle->addLayout(grid, 1);
    top->addLayout(middle);
    top->addWidget(labMsg);
    auto *buttons = new QHBoxLayout;
    bcmdView = Button(this, "bcmdView", "상세화면");
    bcmdCancel = Button(this, "bcmdCancel", "닫기");
    buttons->addStretch();
    buttons->addWidget(bcmdView);
    buttons->addWidget(bcmdCancel);
    top->addLayout(buttons);
    connect(bcmdView, &QPushButton::clicked, this, &TfrmCtiViewManinfo::bcmdViewClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

// Needed besides hideEvent: when QWidget's destructor hides the window, the derived part is gone
// and the override no longer runs, so the slot has to be emptied here.
TfrmCtiViewManinfo::~TfrmCtiViewManinfo()
{
    if (Dm && Forms()->frmCtiViewManinfo == this)
        Forms()->frmCtiViewManinfo = nullptr;
}

// Works from the Summary stored by the opener, not from the label texts. close() only hides this
// window, so Summary stays until the next ring overwrites it.
void TfrmCtiViewManinfo::bcmdViewClick()
{
    if (Dm)
        Forms()->ShowCustomerInList(Summary);
    close();
}

namespace {

// The default picture, read and scaled once for every pop-up of the run (most callers have
// no photo). Read again when the file changes.
QPixmap DefaultPhoto(const QSize &size)
{
    static QString cachedKey;
    static QPixmap cached;
    const QString file = GetExeSubPath(QStringLiteral("System"), QStringLiteral("NoPicture.JPG"));
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    // Path, change time and size make up the key, so a replaced picture or another box size misses
    // the cache and is read again.
    const QString key = file + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    if (key != cachedKey) {
        const QPixmap picture(file);
        // A file that can't be decoded is cached as a null pixmap, which spares another attempt
        // until the key changes.
        cached = picture.isNull() ? QPixmap() : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        cachedKey = key;
    }
    return cached;
}

} // namespace

// Reads Summary.PICTURE, so Summary must be set first. The name "1234" leads to 1234.JPG in
// photo_path; with no name, no data module or no such file, the default picture is used.
void TfrmCtiViewManinfo::LoadPhoto()
{
    // The window is reused: without this, the previous caller's photo would remain whenever no new
    // picture can be set.
    imgPhoto->clear();
    QString file;
    if (Dm && !Summary.PICTURE.isEmpty())
        file = JoinPath(Dm->DatabasePathSettings.photo_path, Summary.PICTURE + QStringLiteral(".JPG"));
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        const QPixmap picture = DefaultPhoto(imgPhoto->size());
        if (!picture.isNull())
            imgPhoto->setPixmap(picture);
        return;
    }
    const QPixmap picture(file);
    // A photo that exists but can't be decoded leaves the box empty; the default picture stands in
    // only for a missing file.
    if (!picture.isNull())
        imgPhoto->setPixmap(picture.scaled(imgPhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TfrmCtiViewNoManinfo::TfrmCtiViewNoManinfo(QWidget *owner) : TCtiPopup(owner, "frmCtiViewNoManinfo")
{
    auto *top = new QVBoxLayout(this);
    top->addWidget(labCallee);
    top->addWidget(mmledTel);
    top->addWidget(labTrunknumtitle);
    auto *grid = new QGridLayout;
    labName = Row(grid, 0, "이    름", "labName");
    labName->setText(U("미등록자"));
    labPhone = Row(grid, 1, "휴 대 폰", "labPhone");
    labTel = Row(grid, 2, "전    화", "labTel");
    top->addLayout(grid);
    labMsg->setText(U("등록되어 있지 않는 전화 번호 입니다."));
    top->addWidget(labMsg);
    auto *buttons = new QHBoxLayout;
    bcmdNew = Button(this, "bcmdNew", "신규등록");
    bcmdCancel = Button(this, "bcmdCancel", "닫기");
    buttons->addStretch();
    buttons->addWidget(bcmdNew);
    buttons->addWidget(bcmdCancel);
    top->addLayout(buttons);
    connect(bcmdNew, &QPushButton::clicked, this, &TfrmCtiViewNoManinfo::bcmdNewClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

TfrmCtiViewNoManinfo::~TfrmCtiViewNoManinfo()
{
    if (Dm && Forms()->frmCtiViewNoManinfo == this)
        Forms()->frmCtiViewNoManinfo = nullptr;
}

// Hands on both the call and the summary, since the summary already carries the number in the
// field chosen for it.
void TfrmCtiViewNoManinfo::bcmdNewClick()
{
    if (Dm)
        Forms()->NewCustomerFromCall(Call, Summary);
    close();
}

// ---------------------------------------------------------------- the small notice

TfrmCtiCallmini::TfrmCtiCallmini(QWidget *owner) : QWidget(owner, PopupFlags(true))
{
    setObjectName(QStringLiteral("frmCtiCallmini"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(237, 120);
    setStyleSheet(QStringLiteral("#frmCtiCallmini { background: white; border: 1px solid rgb(0,128,0); }"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 4);
    auto *strip = new QWidget(this);
    strip->setStyleSheet(QStringLiteral("background: rgb(0,128,0); color: white;"));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(4, 1, 1, 1);
    labChannel = Named(strip, "labChannel", QStringLiteral("1"));
    auto *grey = new QLabel(U("전화가 왔습니다"), strip);
    grey->setStyleSheet(QStringLiteral("color: silver;"));
    sbClose = new QToolButton(strip);
    sbClose->setObjectName(QStringLiteral("sbClose"));
    sbClose->setText(QStringLiteral("X"));
    stripRow->addWidget(labChannel);
    stripRow->addWidget(grey, 1);
    stripRow->addWidget(sbClose);
    top->addWidget(strip);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(6, 0, 6, 0);
    labTel = Named(this, "labTel");
    labName = Named(this, "labName");
    labOffice = Named(this, "labOffice");
    labConcern1 = Named(this, "labConcern1");
    labConcern2 = Named(this, "labConcern2");
    grid->addWidget(new QLabel(U("발신자"), this), 0, 0);
    grid->addWidget(labTel, 0, 1);
    grid->addWidget(labName, 0, 2);
    grid->addWidget(new QLabel(U("회  사"), this), 1, 0);
    grid->addWidget(labOffice, 1, 1, 1, 2);
    grid->addWidget(new QLabel(U("관  계"), this), 2, 0);
    grid->addWidget(labConcern1, 2, 1);
    grid->addWidget(labConcern2, 2, 2);
    top->addLayout(grid);
    timTime = new QTimer(this);
    timTime->setInterval(100);
    connect(timTime, &QTimer::timeout, this, &TfrmCtiCallmini::timTimeTimer);
    connect(sbClose, &QToolButton::clicked, this, &QWidget::close);

    // Each further notice stands one notice height above the one before.
    const int n = OpenCount() + 1;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPoint at = NoticePosition(screen->geometry(), screen->availableGeometry(), size(), n);
        move(at);
        // Starting the target one notice height above the top gives the standing time: 120 pixels
        // at 2 a step of 100 ms are 6 seconds before the slide begins.
        Target = at.y() - height();
    }
}

// Hidden top-level widgets are listed too, among them the notice whose constructor is asking; the
// visibility test leaves it out, which is why the constructor adds 1 for itself.
int TfrmCtiCallmini::OpenCount()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmCtiCallmini *>(w) && w->isVisible())
            ++n;
    return n;
}

// The timer starts here and not in the constructor, so the standing time counts from the moment
// the notice is shown.
void TfrmCtiCallmini::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timTime->start();
}

void TfrmCtiCallmini::timTimeTimer()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const NoticeStep step = NoticeSlide(y(), Target, work);
    Target = step.target;
    // The timer stops first because close() frees the notice only later, through the event loop;
    // no further step may run until then.
    if (step.done) {
        timTime->stop();
        close();
        return;
    }
    // While the notice stands still, the step returns its present top and no move is sent to the
    // window system.
    if (step.top != y())
        move(x(), step.top);
}

// ---------------------------------------------------------------- the new-number prompt

TfrmCtiNew::TfrmCtiNew(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmCtiNew"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(U("확인"));
    auto *top = new QVBoxLayout(this);
    mmledTel = Named(this, "mmledTel");
    mmledTel->setAlignment(Qt::AlignCenter);
    mmledTel->setStyleSheet(QStringLiteral("QLabel { background: black; color: rgb(0,255,0); font-size: 20pt; }"));
    labMsg = Named(this, "labMsg", U("등록되어 있지 않는 전화 번호 입니다."));
    top->addWidget(mmledTel);
    top->addWidget(labMsg);
    auto *buttons = new QHBoxLayout;
    bcmdNew = Button(this, "bcmdNew", "신규등록");
    bcmdCancel = Button(this, "bcmdCancel", "취소");
    buttons->addStretch();
    buttons->addWidget(bcmdNew);
    buttons->addWidget(bcmdCancel);
    top->addLayout(buttons);
    connect(bcmdNew, &QPushButton::clicked, this, &TfrmCtiNew::bcmdNewClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &QWidget::close);
    if (Dm)
        Forms()->frmCtiNew = this;
}

// A newer prompt may have taken the slot since this one was built; the comparison keeps the old
// one's end from erasing it.
TfrmCtiNew::~TfrmCtiNew()
{
    if (Dm && Forms()->frmCtiNew == this)
        Forms()->frmCtiNew = nullptr;
}

// The label is the only place the prompt keeps the number, so whoever opens it must put the number
// into mmledTel. Every other field of the record keeps its default.
void TfrmCtiNew::bcmdNewClick()
{
    CurrentCallRecord call;
    call.TELNO = mmledTel->text();
    NewCustomerFromNumber(call);
    close();
}

// ---------------------------------------------------------------- openers

namespace {

// The two caller pop-ups of the run, built once (ahead of the first ring, at login) and shown
// again for each ring: a ring fills them and maps them, it does not build a window.
QPointer<TfrmCtiViewManinfo> knownPopup;
QPointer<TfrmCtiViewNoManinfo> unknownPopup;

// Builds the window if there is none yet or the old one was deleted, which turns the QPointer
// null. Having no owner, the window is freed through aboutToQuit. One still on display is hidden
// first, because show() on a visible window brings no showEvent; that hide empties the data
// module's slot, so openers fill the slot only after this call.
template <typename T>
T *CallerPopup(QPointer<T> &kept)
{
    if (!kept) {
        kept = new T(nullptr);
        // Its platform window too: the ring only maps it.
        kept->winId();
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, kept.data(), &QObject::deleteLater);
    }
    // A ring while it still shows this kind of caller: shown anew (its time starts again).
    if (kept->isVisible())
        kept->hide();
    return kept;
}

} // namespace

// Every label is written, even with an empty value, or the previous caller's data would show
// through. With three names in others, the extra line reads "(외 3명)"; with none it is hidden.
TfrmCtiViewManinfo *OpenKnownCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary,
                                         const QStringList &others)
{
    TfrmCtiViewManinfo *w = CallerPopup(knownPopup);
    w->labEtc_number->setVisible(!others.isEmpty());
    w->labEtc_number->setText(others.isEmpty() ? QString() : U("(외 %1명)").arg(others.size()));
    w->labMsg->setText(U("%1 일치하는 자료가 있습니다.").arg(U("걸려온 전화번호와 ")));
    w->mmledTel->setText(record.TELNO);
    w->labCallee->setText(record.CALLEE);
    w->labName->setText(summary.NAME);
    w->labOffice->setText(summary.OFFICE);
    w->labPhone->setText(summary.HPHONE);
    w->labHTel->setText(summary.TEL1);
    w->labOTel1->setText(summary.TEL2);
    w->labOTel2->setText(summary.TEL3);
    w->labConcern1->setText(summary.CONCERN1);
    w->labDdname->setText(summary.DDNAME);
    w->labTrunknumtitle->setText(record.TRUNKTITLE);
    w->Summary = summary;
    // With a data module, the buttons get its current call record, while the labels show the
    // record passed in.
    w->Call = Dm ? Dm->CurrentCallRecord : record;
    // Comes after Summary is stored, as the picture's name is taken from there.
    w->LoadPhoto();
    if (Dm)
        Forms()->frmCtiViewManinfo = w;
    w->show();
    return w;
}

TfrmCtiViewNoManinfo *OpenUnregisteredCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary)
{
    TfrmCtiViewNoManinfo *w = CallerPopup(unknownPopup);
    w->mmledTel->setText(record.TELNO);
    w->labTrunknumtitle->setText(record.TRUNKTITLE);
    w->labCallee->setText(record.CALLEE);
    // Written again at each ring, because ShowCallerLookupLate may have left its searching text in
    // the kept window.
    w->labName->setText(U("미등록자"));
    w->labMsg->setText(U("등록되어 있지 않는 전화 번호 입니다."));
    w->labPhone->setText(summary.HPHONE);
    w->labTel->setText(summary.TEL3);
    w->Summary = summary;
    w->Call = Dm ? Dm->CurrentCallRecord : record;
    if (Dm)
        Forms()->frmCtiViewNoManinfo = w;
    w->show();
    return w;
}

namespace {
// Becomes null by itself once the notice is freed, so late look-ups can test it instead of holding
// a pointer that no longer points to anything.
QPointer<TfrmCtiCallmini> newestNotice;
} // namespace

// The mode and the summary are not used; all texts but the fixed channel "1" come from the record.
// The notice frees itself on closing, so the returned pointer must not be kept unguarded.
TfrmCtiCallmini *OpenCallNotice(int, const CurrentCallRecord &record, const CustomerSummary &)
{
    auto *w = new TfrmCtiCallmini(nullptr);
    newestNotice = w;
    w->labChannel->setText(QStringLiteral("1"));
    w->labTel->setText(record.TELNO);
    w->labName->setText(record.NAME);
    w->labOffice->setText(record.OFFICE);
    w->labConcern1->setText(record.CONCERN1);
    w->labConcern2->setText(record.CONCERN2);
    w->show();
    return w;
}

void PrepareCallerPopups()
{
    // What the first ring of a run would otherwise pay for: the pop-ups themselves and their
    // platform windows, their style and layout, the configured fonts and the fallback font of
    // Hangul, the picture decoder and the default picture. Built and painted off screen,
    // kept hidden for the rings; the windows' slots in the data module are left as they were.
    const CtiSettings &cti = CurrentCtiSettings();
    // Sets the fonts itself because render() draws without a showEvent, the place where they are
    // normally set. The sample texts stay in the hidden window until an opener overwrites them.
    auto paint = [&cti](TCtiPopup *w) {
        w->mmledTel->setText(QStringLiteral("010)1234-5678"));
        w->labCallee->setText(QStringLiteral("201"));
        w->labTrunknumtitle->setText(U("대표번호"));
        w->mmledTel->setFont(PopupFont(cti.view_main_fontname, cti.view_main_fontsize, cti.view_main_fontbold));
        w->labTrunknumtitle->setFont(PopupFont(cti.view_sub_fontname, cti.view_sub_fontsize, cti.view_sub_fontbold));
        w->ensurePolished();
        w->adjustSize();
        QPixmap canvas(w->size());
        w->render(&canvas);
    };
    // A pop-up on display is left out, so the sample texts never replace a real caller's.
    if (!knownPopup || !knownPopup->isVisible()) {
        TfrmCtiViewManinfo *w = CallerPopup(knownPopup);
        w->labName->setText(U("홍길동"));
        w->labOffice->setText(U("한국상사"));
        w->labMsg->setText(U("%1 일치하는 자료가 있습니다.").arg(U("걸려온 전화번호와 ")));
        // With no picture name in Summary, this puts the default picture into DefaultPhoto's
        // cache.
        w->LoadPhoto();
        paint(w);
    }
    if (!unknownPopup || !unknownPopup->isVisible())
        paint(CallerPopup(unknownPopup));
}

// Works through the data module's slots, so it does nothing without one, and it leaves notices and
// the new-number prompt open.
void CloseCallerPopups()
{
    if (!Dm)
        return;
    // Closed, they are hidden for the next ring.
    if (QWidget *w = Forms()->frmCtiViewManinfo) {
        Forms()->frmCtiViewManinfo = nullptr;
        w->close();
    }
    if (QWidget *w = Forms()->frmCtiViewNoManinfo) {
        Forms()->frmCtiViewNoManinfo = nullptr;
        w->close();
    }
}

// The pop-up is found through its slot and so changes only while open; a hidden one has left the
// slot. The newest notice gets only the short searching text or an empty name, not the message.
void ShowCallerLookupLate(const QString &text)
{
    if (!Dm)
        return;
    if (auto *w = qobject_cast<TfrmCtiViewNoManinfo *>(Forms()->frmCtiViewNoManinfo.data())) {
        w->labName->setText(text.isEmpty() ? U("미등록자") : U("찾는 중"));
        w->labMsg->setText(text.isEmpty() ? U("등록되어 있지 않는 전화 번호 입니다.") : text);
    }
    if (newestNotice)
        newestNotice->labName->setText(text.isEmpty() ? QString() : U("찾는 중"));
}

bool ShowCallerInNotice(const CurrentCallRecord &record)
{
    // A closed notice can exist for a moment until the event loop frees it, hence the visibility
    // test. Comparing numbers keeps a late result off the notice of a newer call.
    if (!newestNotice || !newestNotice->isVisible() || newestNotice->labTel->text() != record.TELNO)
        return false;
    newestNotice->labName->setText(record.NAME);
    newestNotice->labOffice->setText(record.OFFICE);
    newestNotice->labConcern1->setText(record.CONCERN1);
    newestNotice->labConcern2->setText(record.CONCERN2);
    return true;
}

// Needs the contact list open, else nothing happens. "01012345678" goes to HPHONE and "0212345678"
// to TEL3; a number shorter than two characters fills neither, yet the new contact is still
// started.
void NewCustomerFromNumber(const CurrentCallRecord &call)
{
    if (!Dm || !Forms()->frmListdata)
        return;
    CustomerSummary summary;
    const QString telno = call.TELNO.trimmed();
    if (telno.size() >= 2) {
        if (telno.startsWith(QLatin1String("01")))
            summary.HPHONE = telno;
        else
            summary.TEL3 = telno;
    }
    Forms()->NewCustomerFromCall(call, summary);
}
