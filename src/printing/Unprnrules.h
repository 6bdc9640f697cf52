#pragma once
// The rules the contact reports share: the rows a scope prints, the name and postcode rules
// of the labels, which label layout a setting picks, the printed forms of coded columns, the
// caption fallback, the pocket-list rows and the photo of a contact.
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class QImage;

// One contact row as the contact list hands it: column name (upper case) to text.
struct ContactRow
{
    QHash<QString, QString> fields;

    QString operator[](const char *column) const { return fields.value(QLatin1String(column)); }
    QString Value(const QString &column) const { return fields.value(column); }
    void Set(const char *column, const QString &value) { fields.insert(QLatin1String(column), value); }
};
using ContactRows = std::vector<ContactRow>;

// What the contact list hands a print: its listed rows in list order and the OIDs of the
// block-selected rows (in any order; they print in list order).
struct ContactPrintSource
{
    ContactRows listed;
    QStringList selectedOids;
};

enum PrintScopeKind { kScopeAll = 0, kScopeMarked = 1, kScopeSelected = 2 };

// The rows a scope prints, in list order: 0 every row, 1 rows marked "☞", 2 the selected
// OIDs (a selected OID no longer listed is skipped, never replaced by another row).
ContactRows RowsForScope(const ContactPrintSource &source, int scope);

// "가나다" prints as "가  나 다": exactly three Hangul syllables; every other name unchanged.
QString LabelNameText(const QString &name);
// Digits only; six digits get '-' after the third; a blank between all characters.
QString LabelPostcodeText(const QString &postcode);

// Which label report a print mode uses for a zipcode_position of layout entry 0.
enum class LabelLayout { Plain, Office, Address };
LabelLayout LabelLayoutFor(int mode, int zipcodePosition);

QString SexText(const QString &sex);            // "(남)" / "(여)"
QString SolarLunarText(const QString &chk);     // "(양)" / "(음)"
QString MarriedText(const QString &marrychk);   // "(기혼)" / ""

// A user caption shorter than 4 bytes gives way to the column's title.
QString CaptionOrTitle(const QString &userCaption, const QString &columnTitle);

// The pocket list: the name on a contact's first row, then one row per company or phone.
struct PocketRow
{
    QString name; // on a contact's first row only
    QString kind; // "." company, "P" mobile, "H" home, "O" direct line, "C" main line
    QString tel;
    qint64 no = 0;
};
std::vector<PocketRow> FillPocketList(const ContactRows &rows);

// The photo of a contact: "<PICTURE>_prn.JPG", else "<PICTURE>.JPG" in the photo folder; a
// PICTURE holding a path separator or ".." is refused (empty result), as is a missing file.
QString ContactPhotoFile(const QString &photoFolder, const QString &picture);
QImage LoadContactPhoto(const QString &photoFolder, const QString &picture);
