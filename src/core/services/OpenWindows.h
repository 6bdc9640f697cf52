#pragma once
// The windows others must find: the open contact list, the record editor, the dial pads and
// the caller pop-ups. Each window sets its slot when it opens and clears it when it goes; the
// others look there before they open a second one or jump into the list. The slots belong to
// the run of the data module: they are made with its first use and go with it, so a window
// of an earlier data module is never found.
#include "core/data/Unrecords.h"
#include "core/data/Unsubdatabase.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

// The contact list as the others reach it (it lives in the contact book).
class ContactListWindow
{
public:
    virtual ~ContactListWindow() = default;
    virtual void ShowCustomer(const CustomerSummary &summary) = 0;
    virtual void NewCustomerFromCall(const CurrentCallRecord &call, const CustomerSummary &summary) = 0;
    // What telephony asks of the list beyond the jumps above: take the row of a known caller,
    // list the contacts a looked-up number matches and say how many it shows. A window that
    // lists no contacts (a stand-in) ignores them and shows none.
    virtual void ShowCustomerByOid(const QString & /*oid*/) {}
    virtual void LoadList(const std::optional<SqlCondition> & /*where*/, const std::optional<QString> & /*order*/) {}
    virtual int RecordCountShown() { return 0; }
};

class TOpenWindows : public QObject
{
public:
    explicit TOpenWindows(QObject *parent = nullptr);

    ContactListWindow *frmListdata = nullptr;
    QPointer<QWidget> frmEditdata;
    QPointer<QWidget> frmCtiHangup;
    QPointer<QWidget> frmCtiHangup_ring;
    QPointer<QWidget> frmCtiNew;
    QPointer<QWidget> frmCtiViewManinfo;
    QPointer<QWidget> frmCtiViewNoManinfo;

    // The jumps of a caller pop-up into the open list; nothing happens while no list is open.
    void ShowCustomerInList(CustomerSummary summary);
    void NewCustomerFromCall(::CurrentCallRecord call, CustomerSummary summary);
};

// The slots of the running data module (`Dm`); without one, slots of their own that the next
// data module does not take over.
TOpenWindows *Forms();
