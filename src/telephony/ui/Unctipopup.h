#pragma once
// The caller pop-ups: the known-caller window, the unregistered-number window, the small
// notice at the bottom right of the screen and the new-number prompt. All are modeless. The
// two caller windows are built once and shown again for each ring (closed, they are hidden);
// the notices and the prompt free themselves when they close.
#include "core/data/Unrecords.h"

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// Where the n-th open notice (n counted with itself, from 1) first stands: left = work area
// width − panel width, top = screen height − panel height × n.
QPoint NoticePosition(const QRect &screen, const QRect &workArea, const QSize &panel, int n);
// One 100 ms step of a notice at `top` with the target `target`: the new target, the new top
// and whether the notice is done (its top is below the work area).
struct NoticeStep
{
    int target;
    int top;
    bool done;
};
NoticeStep NoticeSlide(int top, int target, const QRect &workArea);

// The ms a large pop-up stays: view_time seconds; 0 (or less) keeps it until closed (-1).
int PopupCloseDelayMs(int viewTime);

class TCtiPopup : public QWidget
{
    Q_OBJECT
public:
    explicit TCtiPopup(QWidget *owner, const char *objectName);
    QLabel *mmledTel = nullptr;
    QLabel *labTrunknumtitle = nullptr;
    QLabel *labCallee = nullptr;
    QLabel *labMsg = nullptr;
    QTimer *timTime = nullptr;
    CustomerSummary Summary;
    CurrentCallRecord Call;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    QLabel *Row(class QGridLayout *grid, int row, const char *caption, const char *name);
};

class TfrmCtiViewManinfo : public TCtiPopup
{
    Q_OBJECT
public:
    explicit TfrmCtiViewManinfo(QWidget *owner = nullptr);
    ~TfrmCtiViewManinfo() override;
    QLabel *labName, *labOffice, *labPhone, *labHTel, *labOTel1, *labOTel2, *labConcern1, *labDdname;
    QLabel *labEtc_number, *imgPhoto;
    QPushButton *bcmdView, *bcmdCancel;
    void bcmdViewClick(); // "상세화면"
    void LoadPhoto();
};

class TfrmCtiViewNoManinfo : public TCtiPopup
{
    Q_OBJECT
public:
    explicit TfrmCtiViewNoManinfo(QWidget *owner = nullptr);
    ~TfrmCtiViewNoManinfo() override;
    QLabel *labName, *labPhone, *labTel;
    QPushButton *bcmdNew, *bcmdCancel;
    void bcmdNewClick(); // "신규등록"
};

class TfrmCtiCallmini : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCtiCallmini(QWidget *owner = nullptr);
    QLabel *labTel, *labName, *labOffice, *labConcern1, *labConcern2, *labChannel;
    QToolButton *sbClose;
    QTimer *timTime;
    int Target = 0;
    void timTimeTimer();
    static int OpenCount();

protected:
    void showEvent(QShowEvent *event) override;
};

class TfrmCtiNew : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCtiNew(QWidget *owner = nullptr);
    ~TfrmCtiNew() override;
    QLabel *mmledTel, *labMsg;
    QPushButton *bcmdNew, *bcmdCancel;
    void bcmdNewClick();
};

// The openers of the engine.
TfrmCtiViewManinfo *OpenKnownCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary,
                                         const QStringList &others);
TfrmCtiViewNoManinfo *OpenUnregisteredCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary);
TfrmCtiCallmini *OpenCallNotice(int mode, const CurrentCallRecord &record, const CustomerSummary &summary);
// Builds and paints both caller pop-ups once off screen (run at login), so that the first
// ring of a run costs no more than the later ones.
void PrepareCallerPopups();
// Closes the open known-caller and unregistered-number pop-ups.
void CloseCallerPopups();
// A ring whose look-up is late: the unregistered-number pop-up and the newest notice say so
// (`text`); an empty text puts back what they say of a number no contact has.
void ShowCallerLookupLate(const QString &text);
// The late look-up found the caller of the newest notice's number: the notice shows them.
// False when the newest notice has gone or shows another number.
bool ShowCallerInNotice(const CurrentCallRecord &record);
// A new contact from a number that a call or a look-up brought: HPHONE for a number that
// begins "01", else the direct line; the open contact list appends it.
void NewCustomerFromNumber(const CurrentCallRecord &call);
