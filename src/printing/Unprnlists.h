#pragma once
// The contact lists: mode 0 detail list (three contacts a page), mode 1 phone and fax list,
// mode 4 pocket list (three narrow columns), mode 7 list with both addresses. Layout entry 0
// gives the margins (not the pocket list's), the font face and the footer text; every run
// loads it anew.
#include "printing/Unprnrules.h"
#include "printing/Unprnsetup.h"
#include "printing/Unreport.h"

#include <array>

struct FieldTitleEntry;
struct UserSettings;

// Captions of the contact columns that the user may rename.
struct ContactCaptions
{
    QString concern, office, branch, duty, upmoo, seekstr, ddname, userdate0, userdate1;
    std::array<QString, 5> userfld;
};
// The built-in captions (ddname: "담당", or "담당자" on the detail sheet).
ContactCaptions DefaultContactCaptions(bool detailSheet);
// The user's captions: column titles from the field-title table, user captions of 4 bytes
// or more from the settings.
ContactCaptions ContactCaptionsFrom(const UserSettings &settings, bool detailSheet);

// The pocket list keeps margins of its own.
constexpr double kPocketMarginMm = 10;

class TContactList
{
public:
    // mode 0, 1, 4 or 7; title: the report title of the mode (modes 0 and 1 print it).
    TContactList(int mode, ContactRows rows, ContactCaptions captions, QString title);
    report::TReport &Report() { return report_; }

private:
    void BeforePrint();
    void Detail(int row, double width, std::vector<report::Band> &out);

    int mode_;
    ContactRows rows_;
    std::vector<PocketRow> pocket_;
    ContactCaptions captions_;
    QString title_;
    PrintLayout layout_;
    report::TReport report_;
};

// The page header of the lists: title, "출력일자:" and "Page No."; the footer bar.
void ListPageHeader(report::Band &b, const QString &title, const QString &face, int page);
void ListPageFooter(report::Band &b, const QString &text, const QString &face);
