/*
 * Shows telephone traffic in the main window: the current caller, a list of recent calls, a state
 * line and the trunks with the calls on them. Registering a front also makes it the engine's
 * screen, so call records and list lines arrive through that interface. A click on the list works
 * the other way: the number is parsed back out of the selected line's text and goes to the
 * customer search or a dial pad. The trunk rows come from the database, while call events fill and
 * clear their channel fields. Several pop-up methods only forward to free functions of the same
 * name.
 */
#include "telephony/ui/Unctifront.h"

#include "core/data/Undm.h"
#include "core/services/OpenWindows.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unaddrmain.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Uncomboitems.h"
#include "core/ui/Unmessage.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/ui/Unctihangup.h"
#include "telephony/ui/Unctipopup.h"
#include "core/text/Untext.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace {

// A plain pointer that owns nothing; the front it names resets it on destruction.
TCtiFront *g_front = nullptr;

const char *const kKindWords[] = {"수신", "미확", "저장", "걸기", "기타"};

} // namespace

TCtiFront *CtiFront()
{
    return g_front;
}

// Both registrations change together, so passing null also withdraws the screen from the engine.
// Setting g_front alone would leave the engine calling a front that CtiFront() no longer returns.
void SetCtiFront(TCtiFront *front)
{
    g_front = front;
    SetCallScreen(front);
}

// A kind outside 0 to 4 takes the last word: kind 7, text "☎ 02-123-4567" and time "05 14:30" give
// "기타 [05 14:30] ☎ 02-123-4567". The text goes in unchanged because CallerListNumber later
// searches the finished line for its marks.
QString CallerListLine(int kind, const QString &text, const QString &time)
{
    const QString word = U(kKindWords[(kind >= 0 && kind <= 4) ? kind : 4]);
    return word + QStringLiteral(" [") + time + QStringLiteral("] ") + text;
}

QString CallerListNumber(const QString &line)
{
    const QString trimmed = line.trimmed();
    const int sign = trimmed.indexOf(U("☎ "));
    // The length is counted in CP949 bytes, where a Hangul syllable takes two, not in characters.
    if (Cp949Length(trimmed) < 10 || sign < 0)
        return QString();
    // The mark is two characters, the sign and a space, hence the + 2. "수신 [05 14:30] ☎
    // 02-123-4567。memo" yields "02-123-4567"; without a "。" the rest of the line is kept, up to
    // the 19-character limit.
    QString rest = trimmed.mid(sign + 2);
    const int dot = rest.indexOf(U("。"));
    if (dot >= 0)
        rest.truncate(dot);
    return rest.trimmed().left(19);
}

TCtiFront::TCtiFront(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnCallerinfo_cti"));
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    labTel = label("labTel");
    labName = label("labName");
    labOffice = label("labOffice");
    labDamdang = label("labDamdang");
    labTrunktitle = label("labTrunktitle");
    QFont big = labTel->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    labTel->setFont(big);
    cbTel = new QComboBox(this);
    cbTel->setObjectName(QStringLiteral("cbTel"));
    cbTel->setMinimumWidth(300);
    cbTel->setStyleSheet(QStringLiteral("QComboBox { background: rgb(255,255,202); }"));
    cbTel->setContextMenuPolicy(Qt::CustomContextMenu);
    sbGo = new QToolButton(this);
    sbGo->setObjectName(QStringLiteral("sbGo"));
    sbGo->setText(U("검색"));
    pmCti = new QMenu(this);
    nnCti_seek = pmCti->addAction(U("자료 검색"));
    nnCti_hangup = pmCti->addAction(U("전화 걸기"));
    nnCti_delete = pmCti->addAction(U("현재 라인 지우기"));
    nnCti_delete_all = pmCti->addAction(U("기록 모두 지우기"));
    connect(nnCti_seek, &QAction::triggered, this, &TCtiFront::sbGoClick);
    connect(sbGo, &QToolButton::clicked, this, &TCtiFront::sbGoClick);
    connect(nnCti_hangup, &QAction::triggered, this, &TCtiFront::nnCti_hangupClick);
    connect(nnCti_delete, &QAction::triggered, this, &TCtiFront::nnCti_deleteClick);
    connect(nnCti_delete_all, &QAction::triggered, this, &TCtiFront::nnCti_delete_allClick);
    // The dial function may be assigned long after construction, so the dial entry is refreshed
    // each time the menu is about to open.
    connect(cbTel, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateDialAction();
        pmCti->popup(cbTel->mapToGlobal(at));
    });

    // The window's labels are borrowed only when both exist, so the pair is never split between
    // the window and this front.
    if (frmAddrmain && frmAddrmain->labState && frmAddrmain->labSubcmd) {
        labState = frmAddrmain->labState;
        labSubcmd = frmAddrmain->labSubcmd;
    } else {
        labState = label("labState");
        labSubcmd = label("labSubcmd");
    }

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->addWidget(labTel, 0, 0);
    grid->addWidget(labName, 0, 1);
    grid->addWidget(labOffice, 0, 2);
    grid->addWidget(labDamdang, 0, 3);
    grid->addWidget(labTrunktitle, 1, 0);
    grid->addWidget(cbTel, 1, 1, 1, 2);
    grid->addWidget(sbGo, 1, 3);
    // The parent tells own labels from borrowed ones. Adding a borrowed label to this grid would
    // reparent it and pull it out of the main window.
    if (labState->parent() == this) {
        grid->addWidget(labSubcmd, 2, 0);
        grid->addWidget(labState, 2, 1, 1, 3);
    }

    // The table gets its full size once; later code resets rows in place and indexes them up to
    // kTrunkRows without checking the list's size.
    for (int i = 0; i < kTrunkRows; ++i)
        Trunks << PhoneListRow();
    // A visible tray icon is not enough: the main window must be hidden as well.
    inTray = [] {
        return frmAddrmain && frmAddrmain->rxTray && frmAddrmain->rxTray->isVisible() && !frmAddrmain->isVisible();
    };
    UpdateDialAction();
    // Only a front made while none is registered registers itself; a further one has to be passed
    // to SetCtiFront.
    if (!g_front)
        SetCtiFront(this);
}

// Withdraws only its own registration, so destroying a second front leaves the current one in
// place.
TCtiFront::~TCtiFront()
{
    if (g_front == this)
        SetCtiFront(nullptr);
}

void TCtiFront::ClearCallerPanel()
{
    labTel->clear();
    labOffice->clear();
    labName->clear();
    labDamdang->clear();
    cbTel->setEditText(QString());
}

// The direction is not used. The trunk title is set here on each call because ClearCallerPanel
// leaves it alone; an unknown trunk gives an empty title.
void TCtiFront::ShowCallerInPanel(const QString &, const CurrentCallRecord &record)
{
    ClearCallerPanel();
    labTel->setText(record.TELNO);
    labName->setText(record.NAME);
    labOffice->setText(record.OFFICE);
    labDamdang->setText(record.DDNAME);
    labTrunktitle->setText(GetTrunkTitle(record.TRUNKNUM));
    if (showInPhonePanel)
        showInPhonePanel(record);
}

void TCtiFront::AddCallerListLine(int kind, const QString &text, const QString &time)
{
    // Only a null time means now. An empty but non-null string is kept and shows as "[]".
    const QString stamp = time.isNull() ? QDateTime::currentDateTime().toString(QStringLiteral("dd HH:mm")) : time;
    cbTel->insertItem(0, CallerListLine(kind, text, stamp));
    // The newest line goes in at the top, so trimming from the end drops the oldest ones.
    while (cbTel->count() > kCallerListMax)
        cbTel->removeItem(cbTel->count() - 1);
    cbTel->setCurrentIndex(0);
}

QStringList TCtiFront::CallerListLines() const
{
    QStringList lines;
    for (int i = 0; i < cbTel->count(); ++i)
        lines << cbTel->itemText(i);
    return lines;
}

QString TCtiFront::GetTrunkTitle(const QString &trunk) const
{
    for (const PhoneListRow &row : Trunks) {
        // Rows are filled from the top, so an empty number marks the end of the used part; the
        // other lookups stop the same way.
        if (row.phonenum.isEmpty())
            break;
        if (row.phonenum.trimmed() == trunk.trimmed())
            return row.title;
    }
    return QString();
}

int TCtiFront::FindTrunkByChannel(const QString &channel) const
{
    // Idle trunks have an empty channel, so without this test an empty argument would match the
    // first idle row.
    if (channel.isEmpty())
        return -1;
    for (int i = 0; i < Trunks.size(); ++i) {
        if (Trunks[i].phonenum.isEmpty())
            break;
        if (Trunks[i].channel == channel)
            return i;
    }
    return -1;
}

QString TCtiFront::TrunkOfChannel(const QString &channel) const
{
    const int t = FindTrunkByChannel(channel);
    return t >= 0 ? Trunks[t].phonenum : QString();
}

void TCtiFront::NoteTrunkChannel(const QString &trunk, const QString &channel, const QString &uniqueid,
                                 const QString &caller)
{
    for (PhoneListRow &row : Trunks) {
        if (row.phonenum.isEmpty())
            break;
        // Comparing digits lets "02-123-4567" and "021234567" name the same trunk. The first
        // matching row takes the call, and an unknown trunk changes nothing.
        if (row.phonenum == trunk || GetDigits(row.phonenum) == GetDigits(trunk)) {
            row.channel = channel;
            row.uniqueid = uniqueid;
            row.caller = caller;
            return;
        }
    }
}

// Clears only the call's fields; number, title and the other loaded columns stay, so the trunk can
// still be looked up for its next call.
void TCtiFront::FreeTrunkChannel(const QString &channel)
{
    const int t = FindTrunkByChannel(channel);
    if (t >= 0)
        Trunks[t].channel.clear(), Trunks[t].uniqueid.clear(), Trunks[t].caller.clear();
}

void TCtiFront::ClearTrunkTable()
{
    for (PhoneListRow &row : Trunks)
        row = PhoneListRow();
}

void TCtiFront::LoadPhoneList()
{
    // Clearing comes before the connection check, so a failed load leaves an empty table, not a
    // stale one. It also drops the channels noted for calls in progress.
    ClearTrunkTable();
    if (!Dm || !Dm->IsDatabaseConnected())
        return;
    QSqlQuery q(Dm->fdbAddr);
    if (!q.exec(QStringLiteral("SELECT PHONENUM, TITLE, DOC, ACTIONPHONES FROM PHONELIST ORDER BY PHONENUM")))
        return;
    int i = 0;
    // The row limit is tested before next(), so records after the first kTrunkRows are ignored and
    // the index stays inside the table.
    while (i < kTrunkRows && q.next()) {
        PhoneListRow &row = Trunks[i++];
        // Each limit is one byte below the field size noted in the header, for example 19 for a
        // size of 20.
        row.phonenum = CutToBytes(q.value(0).toString(), 19);
        row.title = CutToBytes(q.value(1).toString(), 61);
        row.doc = CutToBytes(q.value(2).toString(), 61);
        row.actionphones = CutToBytes(q.value(3).toString(), 67);
    }
}

// The path is relative, so the file used depends on the process's working directory at the time of
// the call.
QString TCtiFront::HistoryFile()
{
    return QStringLiteral(".\\System\\history_temp.txt");
}

void TCtiFront::LoadCallHistory()
{
    LoadComboItems(cbTel, HistoryFile());
    // The file may hold more lines than the list allows, so the surplus at the end is dropped
    // after loading.
    while (cbTel->count() > kCallerListMax)
        cbTel->removeItem(cbTel->count() - 1);
    if (cbTel->count() > 0)
        cbTel->setCurrentIndex(0);
}

void TCtiFront::SaveCallHistory()
{
    SaveComboItems(cbTel, HistoryFile());
}

// The output is cleared first, so on -1 the caller gets an empty string and never a previous
// number.
int TCtiFront::GetSelectedCallerNumber(QString &number) const
{
    number.clear();
    if (cbTel->currentIndex() < 0)
        return -1;
    number = CallerListNumber(cbTel->itemText(cbTel->currentIndex()));
    return number.isEmpty() ? -1 : 0;
}

// The test weighs the colour's brightness. Yellow (255,255,0) gives about 226, which is at least
// 150, so the style sheet is removed; red (255,0,0) gives about 76 and is applied as a style.
void TCtiFront::SetCtiState(const QString &text, const QColor &colour)
{
    labSubcmd->clear();
    labState->setText(text);
    // The links speak in the colours of a dark panel (white news, yellow warnings); on this
    // light panel those would vanish, so they take the palette's text colour. Red errors and
    // any other dark colour stay as asked.
    if (0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue() >= 150)
        labState->setStyleSheet(QString());
    else
        labState->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void TCtiFront::SetCtiSubState(const QString &sub, const QString &text, const QColor &colour)
{
    // SetCtiState empties labSubcmd, so the sub text has to be set after this call or it would be
    // lost.
    SetCtiState(text, colour);
    labSubcmd->setText(sub);
}

void TCtiFront::ShowDialState(const QString &text)
{
    // The slot is empty while no pad is open, and the text is then dropped.
    QWidget *pad = Dm ? Forms()->frmCtiHangup.data() : nullptr;
    if (!pad)
        return;
    if (auto *label = pad->findChild<QLabel *>(QStringLiteral("labState"))) {
        label->setText(text);
        // Paints at once instead of waiting for the event loop, so the text appears even if the
        // caller keeps the thread busy afterwards.
        label->repaint();
    }
}

bool TCtiFront::InTray() const
{
    return inTray && inTray();
}

// The leading :: in this and the other forwarding methods is required: the bare name would find
// the member itself and recurse without end.
void TCtiFront::CloseCallerPopups()
{
    ::CloseCallerPopups();
}

void TCtiFront::ShowCallerLookupLate(const QString &text)
{
    ::ShowCallerLookupLate(text);
}

void TCtiFront::TellUnwrittenCallRows(int count, const QString &path)
{
    ShowMessage(U("저장하지 못한 통화 기록 %1건을 다음 파일에 남겨 두었습니다.\n%2")
                    .arg(count)
                    .arg(QDir::toNativeSeparators(path)));
}

void TCtiFront::ShowCallerInNotice(const CurrentCallRecord &record)
{
    ::ShowCallerInNotice(record);
}

void TCtiFront::OpenCallNotice(int mode, const CurrentCallRecord &record, const CustomerSummary &summary)
{
    ::OpenCallNotice(mode, record, summary);
}

void TCtiFront::OpenKnownCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary,
                                     const QStringList &others)
{
    ::OpenKnownCallerPopup(record, summary, others);
}

void TCtiFront::OpenUnregisteredCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary)
{
    ::OpenUnregisteredCallerPopup(record, summary);
}

// The prompt has no parent and show() does not block, so the caller carries on while it is open.
void TCtiFront::OpenNewContactPrompt(const QString &number)
{
    auto *prompt = new TfrmCtiNew(nullptr);
    prompt->mmledTel->setText(number);
    prompt->show();
}

void TCtiFront::CloseHandsetPrompt()
{
    if (Dm && Forms()->frmCtiHangup_ring)
        Forms()->frmCtiHangup_ring->close();
}

void TCtiFront::sbGoClick()
{
    // The search replaces the contents of the customer list, so that list must be open and no
    // customer's detail window may be.
    if (!Dm || !Forms()->frmListdata || Forms()->frmEditdata) {
        ShowMessage(U("고객리스트에서 만 사용이 가능합니다"));
        return;
    }
    QString number;
    if (GetSelectedCallerNumber(number) < 0)
        return;
    FindCustomerByPhone(number);
}

void TCtiFront::FindCustomerByPhone(const QString &number)
{
    ContactListWindow *list = Dm ? Forms()->frmListdata : nullptr;
    if (!list || number.trimmed().isEmpty())
        return;
    if (Forms()->frmEditdata) {
        ShowMessage(U("현재 고객의 상세정보가 열려 있습니다. \n상세 화면을 종료 하신 후 다시 사용해 주세요 ! "));
        return;
    }
    // The number becomes a filter on the open list, and the row count read next shows whether a
    // customer matched.
    list->LoadList(PhoneSearchCondition(Dm->fdbAddr, number), std::nullopt);
    if (list->RecordCountShown() > 0)
        return;
    // The prompt is opened through the registered screen, which need not be this front and may be
    // null.
    if (CtiScreen *screen = CallScreen())
        screen->OpenNewContactPrompt(number.trimmed());
}

void TCtiFront::UpdateDialAction()
{
    nnCti_hangup->setEnabled(static_cast<bool>(dial));
}

void TCtiFront::nnCti_hangupClick()
{
    QString number;
    // The menu entry's state can be out of date, so the dial function is tested again here.
    if (!dial || GetSelectedCallerNumber(number) < 0)
        return;
    // The dial pad shows the number for a last look; it dials through the same device.
    TfrmCtiHangup pad;
    // An empty entry comes first and the number second, so index 1 selects the number.
    pad.cbTel->addItems({QString(), number});
    pad.cbTel->setCurrentIndex(1);
    for (QLabel *label : {pad.labState, pad.labName, pad.labOffice})
        label->setText(QStringLiteral(".."));
    // Replaces the pad's default dial with this front's. The pad calls it only for device kinds 13
    // and 16.
    pad.dial = dial;
    pad.exec();
}

// After a removal the newest remaining line is selected. The history file is not touched here;
// SaveCallHistory writes the list.
void TCtiFront::nnCti_deleteClick()
{
    const int i = cbTel->currentIndex();
    if (i < 0 || !AskYesNo(U("현재 라인을 지우시겠습니까?"), this, U("확인")))
        return;
    cbTel->removeItem(i);
    if (cbTel->count() > 0)
        cbTel->setCurrentIndex(0);
}

void TCtiFront::nnCti_delete_allClick()
{
    // An empty list returns before any question is asked.
    if (cbTel->count() == 0 || !AskYesNo(U("기록을 모두 지우시겠습니까? (%1건)").arg(cbTel->count()), this, U("확인")))
        return;
    cbTel->clear();
}
