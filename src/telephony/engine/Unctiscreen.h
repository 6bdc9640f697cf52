#pragma once
// What the engine shows of a call: the caller panel, the caller list, the state line, the
// trunk table and the caller pop-ups. The front of the main window implements it and
// registers itself when it is made; without a registered screen nothing is shown (the call
// rows are written all the same).
#include "core/data/Unrecords.h"

#include <QColor>
#include <QString>
#include <QStringList>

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

class CtiScreen
{
public:
    virtual ~CtiScreen() = default;

    // --- the caller panel and the caller list
    virtual void ClearCallerPanel() = 0;
    virtual void ShowCallerInPanel(const QString &direction, const CurrentCallRecord &record) = 0;
    // A null `time` stands for now ("dd hh:mm").
    virtual void AddCallerListLine(int kind, const QString &text, const QString &time = QString()) = 0;

    // --- the state line
    virtual void SetCtiState(const QString &text, const QColor &colour) = 0;
    virtual void SetCtiSubState(const QString &sub, const QString &text, const QColor &colour) = 0;
    virtual void ShowDialState(const QString &text) = 0;

    // --- the trunk table
    virtual QString GetTrunkTitle(const QString &trunk) const = 0;
    virtual QString TrunkOfChannel(const QString &channel) const = 0;
    virtual void NoteTrunkChannel(const QString &trunk, const QString &channel, const QString &uniqueid,
                                  const QString &caller) = 0;
    virtual void FreeTrunkChannel(const QString &channel) = 0;

    // Whether the main window is hidden in the tray.
    virtual bool InTray() const = 0;

    // --- the caller pop-ups
    virtual void CloseCallerPopups() = 0;
    // The small notice (mode 1 a known caller, 2 an unknown one).
    virtual void OpenCallNotice(int mode, const CurrentCallRecord &record, const CustomerSummary &summary) = 0;
    virtual void OpenKnownCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary,
                                      const QStringList &others) = 0;
    virtual void OpenUnregisteredCallerPopup(const CurrentCallRecord &record, const CustomerSummary &summary) = 0;
    // A ring whose look-up is late: the newest pop-up or notice says `text` where the caller's
    // name goes; an empty text: the look-up answered and found no contact.
    virtual void ShowCallerLookupLate(const QString &text) = 0;
    // The late look-up found the caller: the newest notice shows the call's contact; false when
    // no notice of the call's number is open any more.
    virtual bool ShowCallerInNotice(const CurrentCallRecord &record) = 0;
    // The prompt that offers a new contact for a number no contact has.
    virtual void OpenNewContactPrompt(const QString &number) = 0;
    // Closes the handset prompt of a dialled call when it is open (the call was taken up or is
    // over); the pop-ups of callers stay.
    virtual void CloseHandsetPrompt() = 0;

    // --- the contact list
    // The find-by-number: lists the contacts that have the number and, when none has it, opens
    // the prompt for a new contact. Refused with a message while an editor is open.
    virtual void FindCustomerByPhone(const QString &number) = 0;
};

// The registered screen, or nullptr.
CtiScreen *CallScreen();
void SetCallScreen(CtiScreen *screen);
