#pragma once
// Unit Unaddrmap: the address map pages of a contact. Three small HTML files (a title strip
// with the address, the outside map page searched for the address, a table of the
// contact's main fields) are written into a temporary folder of their own and the frame
// page that combines them is opened. Every value is HTML-escaped and the map query is
// percent-encoded, so a contact's text can neither break the page nor change the address.
#include <QString>
#include <QStringList>

class SqlDataSet;

// The files of one set of map pages.
inline constexpr char kMapTitlePage[] = "map_title.htm";
inline constexpr char kMapFieldPage[] = "map_dblist.htm";
inline constexpr char kMapFramePage[] = "map_frame.htm";

// The map service: a page that takes the search text in the query key "seekstr".
QString MapServiceAddress();

// `NextFieldName`: the next column name of a field list ("ADD11+ADD12"): leading '+' are skipped,
// the name runs up to the next '+'; `rest` keeps what follows. Empty when nothing is left.
QString NextFieldName(QString &rest);
// `JoinFieldValues`: the texts of the field list's columns of the current row, joined by one blank;
// empty names and unknown columns are skipped.
QString JoinFieldValues(const SqlDataSet *dataSet, const QString &fieldList);

// Text for HTML: '&', '<', '>', '"' and '\'' as entities, and every character that the
// page's code page (CP949) cannot hold as a numeric reference.
QString HtmlEscaped(const QString &text);
// The search text of an address: its blanks removed, percent-encoded as UTF-8.
QString MapSearchQuery(const QString &address);

// The three writers; each replaces an existing file and returns false when it cannot be
// created. Lines end with CR LF; the text is CP949.
bool WriteMapTitlePage(const QString &folder, const QString &address);
bool WriteMapFieldPage(const QString &folder, const SqlDataSet *dataSet, const QStringList &fieldLists,
                       const QStringList &titles);
bool WriteMapFramePage(const QString &folder, const QString &address);

// `MakeMapPages`: the title page, the field table and the frame page in that order into
// `folder`; false at the first file that cannot be written (the later ones are not
// written). The flag changes nothing. The field lists end at the first empty one.
bool MakeMapPages(const QString &folder, const QString &address, int flag, const SqlDataSet *dataSet,
                  const QStringList &fieldLists, const QStringList &titles);

// A fresh folder for one opener's map pages under the program folder's "temp" folder
// (private to the user); empty when it cannot be made. Each editor writes its own pages,
// so two editors never overwrite each other.
QString NewMapPageFolder();

// Writes the pages into a fresh folder and opens the frame page with the desktop's handler
// (OpenWithDesktop of core/shell/Unhandoff.h, which tests replace). False when a page could
// not be written or nothing was opened.
bool ShowAddressMap(const QString &address, const SqlDataSet *dataSet, const QStringList &fieldLists,
                    const QStringList &titles);

// The map of a contact's home or office address: the search address is "%s %s" of the
// trimmed address line and detail, cut after its parcel number (CutAddressAtParcel), or
// "서울" when it is shorter than 4 bytes; the field table shows the contact's name, phones,
// e-mail, home page, both addresses, company, department, position and fax.
QString ContactMapAddress(const QString &line, const QString &detail);
const QStringList &ContactMapFieldLists();
const QStringList &ContactMapTitles();
bool ShowContactMap(const QString &line, const QString &detail, const SqlDataSet *contact);
