#pragma once
// The telephony front of the main window: the caller panel (number, name, company, person in
// charge, trunk title), the state line, the caller list with its history file
// ".\System\history_temp.txt" and the trunk table read from PHONELIST. One instance lives
// while the telephony subsystem runs (CtiFront()); in the main window it sits in the panel
// pnCallerinfo and uses the window's state labels.
#include "core/data/Unrecords.h"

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

// Kinds of caller-list lines.
inline constexpr int kCallerIncoming = 0; // "수신"
inline constexpr int kCallerUnknown = 1;  // "미확"
inline constexpr int kCallerSaved = 2;    // "저장"
inline constexpr int kCallerOutgoing = 3; // "걸기"
inline constexpr int kCallerOther = 4;    // "기타"
inline constexpr int kCallerListMax = 200;

// "☎ %+10.14s  。%s  。%s": the number right-aligned in 10 bytes (at most 14 shown), then the
// name and the company; a missing one is a blank.
QString FormatCallerListText(const QString &number, const QString &name = QString(),
                             const QString &office = QString());
// "%s [%s] %s": the kind's word, the time "dd hh:mm", the text.
QString CallerListLine(int kind, const QString &text, const QString &time);
// The number of a caller-list line: the text after "☎ " up to the first "。", trimmed, at
// most 19 characters; empty when the line holds none.
QString CallerListNumber(const QString &line);

class TCtiFront : public QWidget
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

    void ClearCallerPanel();
    void ShowCallerInPanel(const QString &direction, const CurrentCallRecord &record);
    void AddCallerListLine(int kind, const QString &text, const QString &time = QString());
    QStringList CallerListLines() const;
    QString GetTrunkTitle(const QString &trunk) const;
    int FindTrunkByChannel(const QString &channel) const;
    void ClearTrunkTable();
    void LoadPhoneList();
    void LoadCallHistory();
    void SaveCallHistory();
    // ≥ 0 and the number when the selected line gives one, -1 otherwise.
    int GetSelectedCallerNumber(QString &number) const;
    void SetCtiState(const QString &text, const QColor &colour);
    void SetCtiSubState(const QString &sub, const QString &text, const QColor &colour);

    void sbGoClick();
    void nnCti_hangupClick();
    void nnCti_deleteClick();
    void nnCti_delete_allClick();
    void UpdateDialAction();

    static QString HistoryFile();
};

// The subsystem's front; nullptr until the subsystem made one.
TCtiFront *CtiFront();
void SetCtiFront(TCtiFront *front);
