#pragma once
// The print layout settings ".\system\prnsetup.ini": five layout entries, the eleven report
// titles and the sender's own label. Nothing is cached: every user loads a private copy just
// before use, so a change saved by the print settings dialog applies to the next report.
//
// Values read from the file are brought into sane ranges (ClampPrintLayoutEntry) so a
// hand-edited file can't give negative margins, a zero label height or a start position
// off the sheet; the dialog refuses such values with a message instead (CheckPrintLayoutEntry).
// A save writes a key only when the stored text does not already mean the same value, so
// loading and saving an untouched file leaves it byte for byte as it was.
#include "core/services/Printing.h"

#include <QMarginsF>
#include <QString>

#include <array>

struct UserSettings;

struct PrintLayoutEntry
{
    double pg_top = 0;
    double pg_bottom = 0;
    double pg_left = 0;
    double pg_right = 0;
    double lab_space = 0;
    double lab_height = 0; // report pixels; the band takes the integer part
    bool lab_box = false;
    int zipcode_position = 0;
    int skip_labels = 0;
    bool no_officeinfo = false;
    bool font_bold = false;
    int font_size_addr = 0;
    int font_size_office = 0;
    int font_size_branch = 0;
    int font_size_duty = 0;
    int font_size_name = 0;
    bool name_space = false;
    QString jonching_office; // 19 bytes
    QString lab_font_name;   // 29 bytes
    QString prn_bottom_txt;  // 101 bytes

    bool operator==(const PrintLayoutEntry &) const = default;
};
using PrintLayout = std::array<PrintLayoutEntry, 5>;

// Entries by use.
enum PrintLayoutUse { kLayoutGeneral = 0, kLayoutSmall = 1, kLayoutLarge = 2, kLayoutParcel = 3 };

// The label band heights the sheets are designed for; entries 1 and 2 default to them.
constexpr double kSmallLabelHeight = 115;
constexpr double kLargeLabelHeight = 124;
constexpr double kParcelLabelHeight = 255;

// Sane ranges of the numbers of an entry.
constexpr double kMaxMarginMm = 60;
constexpr double kMaxSpaceMm = 50;
constexpr double kMinLabelHeight = 10;
constexpr double kMaxLabelHeight = 1000;
constexpr int kMinFontSize = 5;
constexpr int kMaxFontSize = 40;
// Positions of the sheet of an entry (27, 16, 8; entries 0 and 4 take the small sheet's).
int LabelPositions(int entry);

QString PrnSetupFile();

// normal: section "PRINT_SETUP_NORMAL", else "PRINT_SETUP_DEFAULT".
void LoadPrintLayout(PrintLayout &layout, bool normal = true);
void SavePrintLayout(const PrintLayout &layout, bool normal = true);
// A fresh copy of the user's layout, as every report takes it at the start of a run.
PrintLayout LoadedPrintLayout();
// The page margins of an entry (left, top, right, bottom), in millimetres.
QMarginsF PageMarginsOf(const PrintLayoutEntry &e);
PrintLayoutEntry DefaultPrintLayoutEntry(int entry);
void ClampPrintLayoutEntry(PrintLayoutEntry &e, int entry);
// Empty when every number of the entry is in range, else the message for the user.
QString CheckPrintLayoutEntry(const PrintLayoutEntry &e, int entry);

QString DefaultPrintTitle(int mode);
void LoadPrintTitles(PrintTitles &titles);
void SavePrintTitles(const PrintTitles &titles);

struct SenderLabel
{
    QString name;     // 30 bytes
    QString addr1;    // 80
    QString addr2;    // 80
    QString sosok;    // 30
    QString jonching; // 10
    QString zipcode;  // 8
    int mode = 0;     // 0 small labels, 1 large labels
    int copies = 1;
    bool operator==(const SenderLabel &) const = default;
};
void LoadSenderLabel(SenderLabel &label, const UserSettings &user);
void SaveSenderLabel(const SenderLabel &label);
