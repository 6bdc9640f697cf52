#pragma once
// Business cards (mode 6 with addresses, mode 9 with phones only; two columns) and the
// detail sheet (mode 10: one contact a page with photo, family and memo). Layout entry 0
// gives the font face and the footer; cards take its margins, the sheet keeps its own.
#include "printing/Unprnlists.h"

#include <functional>
#include <memory>

class QTextDocument;

// Rich text as stored in the contact columns (RTF, HTML or plain text) into a document. The
// rich-text codec registers its reader at start; until then RTF is read for its text alone.
using RichTextReader = std::function<bool(const QString &stored, QTextDocument &doc)>;
void SetRichTextReader(RichTextReader reader);
std::shared_ptr<QTextDocument> StoredRichText(const QString &stored, const QString &face, double pointSize);
// The text of an RTF document without its formatting (\'xx escapes read as CP949).
QString RtfPlainText(const QByteArray &rtf);

// The detail sheet keeps these margins whatever the layout says.
constexpr double kDetailSheetMarginMm = 10;

class TContactCards
{
public:
    // mode 6 or 9; photoFolder: photo_path of the database settings.
    TContactCards(int mode, ContactRows rows, QString photoFolder);
    report::TReport &Report() { return report_; }

private:
    void BeforePrint();
    void Card(int row, double width, std::vector<report::Band> &out);

    int mode_;
    ContactRows rows_;
    QString photoFolder_;
    PrintLayout layout_;
    report::TReport report_;
};

// The family rows of a contact (columns CONCERN, NAME, EXT1, JUMINNO, BIRTHDAY, BIRTHCHK),
// asked for by the contact's OID.
using FamilySource = std::function<ContactRows(const QString &oid)>;

class TDetailSheet
{
public:
    TDetailSheet(ContactRows rows, FamilySource family, ContactCaptions captions, QString title, QString photoFolder);
    report::TReport &Report() { return report_; }

private:
    void BeforePrint();
    void Sheet(int row, double width, std::vector<report::Band> &out);

    ContactRows rows_;
    FamilySource family_;
    ContactCaptions captions_;
    QString title_;
    QString photoFolder_;
    PrintLayout layout_;
    report::TReport report_;
};
