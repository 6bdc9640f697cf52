#include "contacts/Uncontactrules.h"

#include "core/data/Undataset.h"
#include "core/date/Undate.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/settings/Unsettings.h"
#include "core/text/Unsubfunction.h"
#include "core/services/Telephony.h"
#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"

namespace {

// An empty text that the database stores as '' rather than NULL: call rows of unknown
// callers are found by an empty ADDROID, and the contact columns follow the same rule.
QString Text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

void SetText(SqlDataSet &ds, const char *field, const QString &value)
{
    ds.SetValue(QLatin1String(field), Text(value));
}

QString Get(const SqlDataSet &ds, const char *field)
{
    return ds.AsString(QLatin1String(field));
}

} // namespace

const QStringList &AddrColumns()
{
    static const QStringList columns = {
        "OID",      "USERID",   "OFFICEID", "USERLV",   "SELEC",    "EMAILSEL", "NAMECODE", "NAME",
        "JUMINNO",  "SEX",      "BIRTHDAY", "BIRTHCHK", "MARRYCHK", "MARRYDAY", "MARRDCHK", "CONCERN1",
        "CONCERN2", "JONCHING", "HPHONE",   "ADD11",    "ADD12",    "ZIP1",     "TEL1",     "OFFICE",
        "BRANCH",   "DUTY",     "SEEKSTR",  "UPMOO",    "ADD21",    "ADD22",    "ZIP2",     "TEL2",
        "TEL301",   "TEL3",     "FAX2",     "PRN_ADR",  "EMAIL",    "HPAGE",    "PICTURE",  "EDATE",
        "WDATE",    "EXTSTR1",  "EXTSTR2",  "EXTSTR3",  "EXTSTR4",  "EXTSTR5",  "EXT1",     "EXT2",
        "EXT1M",    "EXT2M",    "CUSTOID",  "CUSTREG",  "PICPATH",  "CASHPOINT", "DDNAME",  "CONCERNS",
        "MEMO",
    };
    return columns;
}

QString AddrColumnName(const QString &name)
{
    for (const QString &column : AddrColumns()) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return QString();
}

QString AddrLabelHome()
{
    return U("집");
}

QString AddrLabelOffice()
{
    return U("직장");
}

ContactRuleSettings ContactRuleSettings::FromUser(const UserSettings &s)
{
    ContactRuleSettings r;
    r.userId = s.user_id;
    r.officeId = s.officeid;
    r.userName = s.name;
    r.isDdnameAutoadd = s.is_ddname_autoadd;
    r.isTelAutoform = s.is_tel_autoform;
    r.prnLabelDefault = s.prn_label_default;
    r.prnJonchingDefault = s.prn_jonching_default;
    return r;
}

QString FixAddressLabel(const QString &label, const QString &homeAddress, const QString &officeAddress)
{
    const bool noHome = homeAddress.trimmed().isEmpty();
    const bool noOffice = officeAddress.trimmed().isEmpty();
    if (noHome && noOffice)
        return QString::fromLatin1(kAddrLabelNone);
    if (noHome && label == AddrLabelHome())
        return AddrLabelOffice();
    if (noOffice && label == AddrLabelOffice())
        return AddrLabelHome();
    return Text(label);
}

QString CheckedDateText(const QString &text)
{
    QString date = text;
    if (date.isEmpty() || !sunDate.IsValidDate(date))
        return QStringLiteral("");
    return date;
}

QString NextContactOid(int &counter, const QDateTime &now)
{
    counter = ((counter % 1000000) + 1000000) % 1000000;
    const QString oid = QStringLiteral("%1:%2")
                            .arg(now.toString(QStringLiteral("yyMMdd:HHmmss")))
                            .arg(counter, 6, 10, QLatin1Char('0'));
    counter = (counter + 1) % 1000000;
    return oid;
}

ContactRecordRules::ContactRecordRules()
    : settings([] { return Dm ? ContactRuleSettings::FromUser(Dm->UserSettings) : ContactRuleSettings(); }),
      now([] { return QDateTime::currentDateTime(); }), oidCounter(&ownCounter_)
{
}

void ContactRecordRules::Install(SqlDataSet &ds)
{
    // Registered as the table's rules: a form that sets its own hooks on this dataset adds
    // to them and cannot switch them off.
    DataSetRules rules;
    rules.OnNewRecord = [this](SqlDataSet &d) { NewRecord(d); };
    rules.BeforePost = [this](SqlDataSet &d) { return BeforePost(d); };
    rules.AfterPost = [this](SqlDataSet &d) { AfterPost(d); };
    rules.AfterDelete = [this](SqlDataSet &d) { AfterDelete(d); };
    // Another window or another PC took the key in the same second: the row gets a key of
    // the process-wide generator and the insert is tried again, so the contact is not lost.
    rules.OnKeyConflict = [](SqlDataSet &d) { d.SetValue(QStringLiteral("OID"), NewRecordOid()); };
    ds.AddRules(std::move(rules));
}

void ContactRecordRules::NewRecord(SqlDataSet &ds)
{
    const ContactRuleSettings s = settings();
    const QDateTime at = now();
    const QString today = at.date().toString(QStringLiteral("yyyy-MM-dd"));

    SetText(ds, "OID", NextContactOid(*oidCounter, at));
    SetText(ds, "OFFICEID", s.officeId);
    SetText(ds, "USERID", s.userId);
    SetText(ds, "DDNAME", s.isDdnameAutoadd == 1 ? s.userName : QString());
    SetText(ds, "PICTURE", QString());
    SetText(ds, "WDATE", today);
    SetText(ds, "EDATE", today);
    for (const char *f : {"EXTSTR1", "EXTSTR2", "EXTSTR3", "EXTSTR4", "EXTSTR5", "EXT1", "EXT2"})
        SetText(ds, f, QString());
    ds.SetValue(QStringLiteral("EXT1M"), 0);
    ds.SetValue(QStringLiteral("EXT2M"), 0);
    // The settings as stored: a default the user emptied stays empty.
    SetText(ds, "PRN_ADR", s.prnLabelDefault);
    SetText(ds, "JONCHING", s.prnJonchingDefault);
    SetText(ds, "BIRTHCHK", QStringLiteral("+"));
    SetText(ds, "MARRDCHK", QStringLiteral("+"));
    SetText(ds, "MARRYCHK", QStringLiteral("F"));
    for (const char *f : {"SEX", "CONCERN1", "CONCERN2", "MEMO"})
        SetText(ds, f, QString());
}

QString NameOrOfficeMessage()
{
    return U("둘(이름과 회사명)중에 하나는 반드시 입력되어야 합니다.");
}

bool ContactRecordRules::BeforePost(SqlDataSet &ds)
{
    // A contact is known by its name or its company: without both no path may save it.
    if (Get(ds, "NAME").trimmed().isEmpty() && Get(ds, "OFFICE").trimmed().isEmpty()) {
        ShowMessage(NameOrOfficeMessage());
        return false;
    }
    const ContactRuleSettings s = settings();

    for (const char *f : {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"})
        SetText(ds, f, FormatPhoneNumber(Get(ds, f), s.isTelAutoform));

    SetText(ds, "EDATE", now().date().toString(QStringLiteral("yyyy-MM-dd")));
    SetText(ds, "OFFICEID", s.officeId);
    SetText(ds, "USERID", s.userId);
    SetText(ds, "USERLV", QStringLiteral("5"));

    SetText(ds, "PRN_ADR", FixAddressLabel(Get(ds, "PRN_ADR"), Get(ds, "ADD11"), Get(ds, "ADD21")));

    SetText(ds, "BIRTHDAY", CheckedDateText(Get(ds, "BIRTHDAY")));
    const QString marryDay = CheckedDateText(Get(ds, "MARRYDAY"));
    SetText(ds, "MARRYDAY", marryDay);
    SetText(ds, "MARRYCHK", marryDay.isEmpty() ? QStringLiteral("F") : QStringLiteral("T"));
    SetText(ds, "EXT1", CheckedDateText(Get(ds, "EXT1")));
    SetText(ds, "EXT2", CheckedDateText(Get(ds, "EXT2")));
    return true;
}

void ContactRecordRules::AfterPost(SqlDataSet &ds)
{
    // The earlier calls are linked once the row is in the table, under the key it was
    // written with: a save that fails, or a new row that had to take another key, must not
    // leave calls pointing at a contact that does not exist or at somebody else.
    LinkContactCalls(ds);
    AfterDelete(ds);
}

void ContactRecordRules::AfterDelete(SqlDataSet &)
{
    if (Dm)
        Dm->PendingCallerLink = PendingCallerLink();
    if (afterChange)
        afterChange();
}

std::unique_ptr<SqlDataSet> CreateContactDataSet(const QSqlDatabase &readDb, const QSqlDatabase &updateDb,
                                                 QObject *parent)
{
    return std::make_unique<SqlDataSet>(readDb, updateDb, QStringLiteral("ADDR"),
                                        QStringList{QStringLiteral("OID"), QStringLiteral("USERID"),
                                                    QStringLiteral("OFFICEID")},
                                        parent);
}

void LinkContactCalls(const SqlDataSet &ds)
{
    Telephony().LinkCallsToCustomer(Get(ds, "OID"), Get(ds, "NAME"), Get(ds, "OFFICE"),
                                    {Get(ds, "HPHONE"), Get(ds, "TEL1"), Get(ds, "TEL2"), Get(ds, "TEL3"),
                                     QString()});
}
