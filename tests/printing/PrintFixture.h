#pragma once
// Korean contacts as the contact list hands them to a print, and a prnsetup.ini writer.
#include "printing/Unprnrules.h"
#include "printing/Unreport.h"

#include "core/text/Uncodec.h"

#include "TestSupport.h"

#include <QStringList>

inline QString U8(const char *s) { return QString::fromUtf8(s); }

// One contact: a home ("집") or office ("직") address.
inline ContactRow Contact(const QString &oid, const QString &name, const QString &prnAdr, const QString &office = {},
                          bool marked = false)
{
    ContactRow r;
    r.Set("OID", oid);
    r.Set("NAME", name);
    r.Set("PRN_ADR", prnAdr);
    r.Set("SELEC", marked ? U8("☞") : QString());
    r.Set("ZIP1", QStringLiteral("123456"));
    r.Set("ADD11", U8("서울시 종로구"));
    r.Set("ADD12", U8("청운동 1-1"));
    r.Set("TEL1", QStringLiteral("02-111-2222"));
    r.Set("ZIP2", QStringLiteral("135-080"));
    r.Set("ADD21", U8("서울시 강남구"));
    r.Set("ADD22", U8("역삼동 77"));
    r.Set("TEL2", QStringLiteral("02-555-6666"));
    r.Set("TEL3", QStringLiteral("02-555-0000"));
    r.Set("OFFICE", office);
    r.Set("BRANCH", office.isEmpty() ? QString() : U8("영업부"));
    r.Set("DUTY", office.isEmpty() ? QString() : U8("과장"));
    r.Set("JONCHING", U8("님"));
    r.Set("HPHONE", QStringLiteral("010-1234-5678"));
    r.Set("NAMECODE", QStringLiteral("A-%1").arg(oid.right(3)));
    r.Set("SEX", QStringLiteral("+"));
    r.Set("BIRTHDAY", QStringLiteral("1970-05-05"));
    r.Set("BIRTHCHK", QStringLiteral("-"));
    r.Set("EMAIL", QStringLiteral("kim@example.com"));
    return r;
}

// n contacts "김가01".. (three syllables plus digits, so the name rule leaves them alone),
// alternating home and office.
inline ContactRows NumberedContacts(int n)
{
    ContactRows rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back(Contact(QStringLiteral("oid%1").arg(i, 3, 10, QLatin1Char('0')),
                               U8("김가%1").arg(i, 2, 10, QLatin1Char('0')), i % 2 ? U8("집") : U8("직"),
                               i % 2 ? QString() : U8("타른상사%1").arg(i)));
    return rows;
}

// Writes [PRINT_SETUP_NORMAL] with the given lines (CP949, CRLF).
inline void WritePrnSetup(const TempProgramFolder &folder, const QStringList &lines)
{
    folder.WriteFile(QStringLiteral("system/prnsetup.ini"),
                     ToCp949(QStringLiteral("[PRINT_SETUP_NORMAL]\r\n") + lines.join(QStringLiteral("\r\n")) +
                             QStringLiteral("\r\n")));
}

// The texts of one page of the model.
inline QStringList PageTexts(const report::ReportDocument &doc, int page) { return doc.Texts(page); }

// Every text item of the document with its page and box.
struct PlacedText
{
    int page;
    QRectF rect;
    QString text;
};
inline std::vector<PlacedText> AllTexts(const report::ReportDocument &doc)
{
    std::vector<PlacedText> out;
    for (int p = 0; p < int(doc.pages.size()); ++p)
        for (const report::ReportItem &item : doc.pages[size_t(p)].items)
            if (item.kind == report::ItemKind::Text)
                out.push_back({p, item.rect, item.text});
    return out;
}
inline const PlacedText *Placed(const std::vector<PlacedText> &all, const QString &text)
{
    for (const PlacedText &t : all)
        if (t.text == text)
            return &t;
    return nullptr;
}
