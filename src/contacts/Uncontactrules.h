#pragma once
// The contact row of table ADDR and the rules every save of a contact through the contact
// list passes: the values a new row starts with, the checks and clean-up before a row is
// written (a name or a company required, phone layout, owner and dates, the mail-label
// address, dates checked and normalised) and what follows a save or a delete (earlier calls
// of the contact's numbers linked to it, the pending caller link cleared, the list's panes
// refreshed).
//
// The rules sit on the contact list's dataset; the record editor edits the row of that same
// dataset, so its saves pass them too, as does the one-field save of a mark toggle.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class SqlDataSet;
struct UserSettings;

// The 57 columns of ADDR in the order the contact list's statements name them.
const QStringList &AddrColumns();
// The column of that name as the statements spell it (compared without regard to case), or
// an empty text when ADDR has no such column: only these names are ever put into SQL text.
QString AddrColumnName(const QString &name);

// The marks and words the rules use.
inline constexpr char kAddrLabelNone[] = "No";
QString AddrLabelHome();    // "집"
QString AddrLabelOffice();  // "직장"

// What the rules take from the logged-in user and the user settings.
struct ContactRuleSettings
{
    QString userId;            // USERID of the logged-in user
    QString officeId;          // OFFICEID of the logged-in user
    QString userName;          // the user's name, the default person in charge
    int isDdnameAutoadd = 0;   // 1: a new contact gets the user as person in charge
    int isTelAutoform = 0;     // the phone layout setting
    // The mail-label address and the honorific of a new contact, as the settings hold them
    // (an empty setting gives an empty value; without settings, "집" and "귀하").
    QString prnLabelDefault = QString::fromUtf8("집");
    QString prnJonchingDefault = QString::fromUtf8("귀하");

    static ContactRuleSettings FromUser(const UserSettings &settings);
};

// The mail-label address a row keeps once its addresses are known: "No" when both are empty;
// "직장" for "집" without a home address; "집" for "직장" without a company address; any
// other value stays.
QString FixAddressLabel(const QString &label, const QString &homeAddress, const QString &officeAddress);

// A yearly or full date as the rules store it: the normalised text when the calendar accepts
// it ("1975-3-8" -> "1975-03-08", "12/25" -> "12-25"), an empty text otherwise.
QString CheckedDateText(const QString &text);

// The key of a new contact: "yymmdd:hhnnss:NNNNNN" with the six digits of the window's
// counter, which is then raised (modulo 1,000,000).
QString NextContactOid(int &counter, const QDateTime &now);

// The message of a save refused because the contact has neither a name nor a company.
QString NameOrOfficeMessage();

// The handlers of the contact dataset.
class ContactRecordRules
{
public:
    ContactRecordRules();

    // Where the rules' inputs come from; each defaults to the system (the data module's user
    // settings, today's date, the clock) and tests replace them.
    std::function<ContactRuleSettings()> settings;
    std::function<QDateTime()> now;
    // The list's counter of new keys; the list window owns it.
    int *oidCounter = nullptr;
    // Runs after a save or a delete: the list refreshes its picture pane and row count.
    std::function<void()> afterChange;

    // Registers the contact rules on the dataset (a form's own hooks cannot replace them),
    // and a fresh key when a new row's key clashes with an existing one.
    void Install(SqlDataSet &dataSet);

    void NewRecord(SqlDataSet &dataSet);
    bool BeforePost(SqlDataSet &dataSet);
    void AfterPost(SqlDataSet &dataSet);
    void AfterDelete(SqlDataSet &dataSet);

private:
    int ownCounter_ = 0;
};

// The contact dataset: the select is set by its owner; changes go to ADDR keyed by the OID,
// USERID and OFFICEID the row had when it was read.
std::unique_ptr<SqlDataSet> CreateContactDataSet(const QSqlDatabase &readDb, const QSqlDatabase &updateDb,
                                                 QObject *parent = nullptr);

// Links the earlier calls of the contact's numbers to it (HPHONE, TEL1, TEL2, TEL3 and an
// empty fifth number), through the telephony service.
void LinkContactCalls(const SqlDataSet &dataSet);
