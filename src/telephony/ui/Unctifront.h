#pragma once
// The telephony front of the main window: the caller panel (number, name, company, person in
// charge, trunk title), the state line, the caller list with its history file
// ".\System\history_temp.txt" and the trunk table read from PHONELIST. One instance lives
// while the telephony subsystem runs (CtiFront()); in the main window it sits in the panel
// pnCallerinfo and uses the window's state labels. It is the engine's screen (Unctiscreen):
// the current front is the registered one.
#include "core/data/Unrecords.h"
#include "telephony/engine/Unctiscreen.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

// One row of the trunk table.
struct PhoneListRow
{
    QString phonenum;     // 20
    QString channel;      // 42: the IP-PBX channel of a call on this trunk
    QString uniqueid;     // 72
    QString caller;       // 22
    QString title;        // 62
    QString doc;          // 62
    QString actionphones; // 68
};
inline constexpr int kTrunkRows = 100;

// "%s [%s] %s": the kind's word, the time "dd hh:mm", the text.
QString CallerListLine(int kind, const QString &text, const QString &time);
// The number of a caller-list line: the text after "☎ " up to the first "。", trimmed, at
// most 19 characters; empty when the line holds none.
QString CallerListNumber(const QString &line);

class TCtiFront : public QWidget, public CtiScreen
{
    Q_OBJECT
public:
    explicit TCtiFront(QWidget *parent = nullptr);
    ~TCtiFront() override;

    QLabel *labTel = nullptr;
    QLabel *labName = nullptr;
    QLabel *labOffice = nullptr;
    QLabel *labDamdang = nullptr;
    QLabel *labTrunktitle = nullptr;
    QComboBox *cbTel = nullptr; // the caller list
    QToolButton *sbGo = nullptr;
    QMenu *pmCti = nullptr;
    QAction *nnCti_seek = nullptr;      // "자료 검색"
    QAction *nnCti_hangup = nullptr;    // "전화 걸기"
    QAction *nnCti_delete = nullptr;    // "현재 라인 지우기"
    QAction *nnCti_delete_all = nullptr; // "기록 모두 지우기"
    // The state line: the main window's labels when there is one, else the front's own.
    QLabel *labState = nullptr;
    QLabel *labSubcmd = nullptr;

    QList<PhoneListRow> Trunks; // kTrunkRows rows

    // Whether the main window is hidden in the tray; tests replace it.
    std::function<bool()> inTray;
    // Dials a number for the caller list's "전화 걸기" (through its dial pad); empty when no
    // device dials.
    std::function<bool(const QString &)> dial;
    // The phone panel's part of showing a caller (set by whoever made the phone panel).
    std::function<void(const CurrentCallRecord &)> showInPhonePanel;

    void ClearCallerPanel() override;
    void ShowCallerInPanel(const QString &direction, const CurrentCallRecord &record) override;
    void AddCallerListLine(int kind, const QString &text, const QString &time = QString()) override;
    QStringList CallerListLines() const;
    QString GetTrunkTitle(const QString &trunk) const override;
    int FindTrunkByChannel(const QString &channel) const;
    QString TrunkOfChannel(const QString &channel) const override;
    // The row of the trunk (its number as stored, or the same digits) takes the call's channel.
    void NoteTrunkChannel(const QString &trunk, const QString &channel, const QString &uniqueid,
                          const QString &caller) override;
    void FreeTrunkChannel(const QString &channel) override;
    void ClearTrunkTable();
    void LoadPhoneList();
    void LoadCallHistory();
    void SaveCallHistory();
    // ≥ 0 and the number when the selected line gives one, -1 otherwise.
    int GetSelectedCallerNumber(QString &number) const;
    void SetCtiState(const QString &text, const QColor &colour) override;
    void SetCtiSubState(const QString &sub, const QString &text, const QColor &colour) override;
    // The state line of the open dial pad (the open-window slot frmCtiHangup).
    void ShowDialState(const QString &text) override;
    bool InTray() const override;

    // The caller pop-ups (Unctipopup).
    void CloseCallerPopups() override;
    void ShowCallerLookupLate(const QString &text) override;
    bool ShowCallerInNotice(const CurrentCallRecord &record) override;
    // The call rows kept out of the table since the user was last told: how many, and where.
    void TellUnwrittenCallRows(int count, const QString &path);
    void OpenCallNotice(int mode, const CurrentCallRecord &record, const CustomerSummary &summary) override;
    void OpenKnownCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary,
                              const QStringList &others) override;
    void OpenUnregisteredCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary) override;
    void OpenNewContactPrompt(const QString &number) override;
    void CloseHandsetPrompt() override;
    void FindCustomerByPhone(const QString &number) override;

    void sbGoClick();
    void nnCti_hangupClick();
    void nnCti_deleteClick();
    void nnCti_delete_allClick();
    void UpdateDialAction();

    static QString HistoryFile();
};

// The subsystem's front; nullptr until the subsystem made one. Setting it registers it as
// the engine's screen too.
TCtiFront *CtiFront();
void SetCtiFront(TCtiFront *front);
