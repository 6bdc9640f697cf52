/*
 * Loads, checks and saves the print settings kept in one ini file: layout entries, report titles
 * and the sender's label. A load starts from built-in or user defaults, replaces them with what
 * the file holds, and then brings numbers into range. A save goes through the Write helpers, which
 * first compare with the stored text. One key table drives both loading and saving of a layout, so
 * the two directions stay in step. No settings are held here between calls; callers own the
 * structures they pass in.
 */
#include "printing/Unprnsetup.h"

#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/settings/Unsettings.h"
#include "core/text/Unfixedtext.h"
#include "core/text/Untext.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
// These are section names in the user's file; changing one would cut off the values already saved
// under it.
const QString kNormal = QStringLiteral("PRINT_SETUP_NORMAL");
const QString kDefault = QStringLiteral("PRINT_SETUP_DEFAULT");
const QString kTitles = QStringLiteral("PRN_TITLE");
const QString kMyLabel = QStringLiteral("PRINT_MY_LABEL");

// Builds the key of one setting, for example entry 2 with "lab_height" gives "mode2_lab_height".
QString Key(int entry, const char *suffix)
{
    return QStringLiteral("mode%1_%2").arg(entry).arg(QLatin1String(suffix));
}

// Layout numbers are 32-bit floats: what is read is what a save writes back.
double AsStored(double v) { return double(float(v)); }

double ReadFloat(const TIniFile &ini, const QString &section, const QString &key, double def)
{
    const QString text = ini.ReadString(section, key, QString()).trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? AsStored(v) : def;
}

QByteArray FloatText(double v)
{
    char buf[32];
    // to_chars gives the shortest text that reads back as the same float, whatever the locale: 0.1
    // is written "0.1", not the longer digits of its double. It adds no terminating NUL, so the
    // length comes from res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, float(v));
    return QByteArray(buf, int(res.ptr - buf));
}

// Writes only when the stored text does not already read as this value.
void WriteFloat(TIniFile &ini, const QString &section, const QString &key, double v)
{
    // Unreadable text reads as NaN here, which equals nothing, so it is overwritten. A stored
    // "15.0" equals 15 and keeps its spelling. Both sides are rounded to float, otherwise a value
    // such as 0.1 would never match.
    if (ini.ValueExists(section, key) && ReadFloat(ini, section, key, std::nan("")) == AsStored(v))
        return;
    ini.WriteBytes(section, key, FloatText(v));
}

void WriteInt(TIniFile &ini, const QString &section, const QString &key, int v)
{
    // Two readings must agree. toInt gives 0 for text that is no number, which would pass for v =
    // 0; ReadInteger is therefore given v + 1 as default, so a fallback can't be mistaken for a
    // match.
    if (ini.ValueExists(section, key) && ini.ReadString(section, key, QString()).trimmed().toInt() == v &&
        ini.ReadInteger(section, key, v + 1) == v)
        return;
    ini.WriteInteger(section, key, v);
}

void WriteFlag(TIniFile &ini, const QString &section, const QString &key, bool v)
{
    // Only the exact texts "1" and "0" count as already stored; another spelling of the same flag
    // is rewritten.
    if (ini.ValueExists(section, key) && ini.ReadString(section, key, QString()).trimmed() == (v ? "1" : "0"))
        return;
    ini.WriteBool(section, key, v);
}

void WriteText(TIniFile &ini, const QString &section, const QString &key, const QString &v)
{
    // Compared untrimmed, so a change in blanks alone is still written.
    if (ini.ValueExists(section, key) && ini.ReadString(section, key, QString()) == v)
        return;
    ini.WriteString(section, key, v);
}

// The index which runs from 0 to 4 in the order address, office, branch, duty, name, and is not
// checked. Entries other than small and large labels use 11 points throughout.
int FontDefault(int entry, int which)
{
    static const int small[5] = {10, 9, 9, 8, 10};
    static const int large[5] = {11, 11, 10, 10, 14};
    if (entry == kLayoutSmall)
        return small[which];
    if (entry == kLayoutLarge)
        return large[which];
    return 11;
}

void ApplyParcelReset(PrintLayout &layout)
{
    PrintLayoutEntry &e = layout[kLayoutParcel];
    // A parcel height below 100 replaces the margins and spacing together with the height, even if
    // those were set by hand; fonts, flags and texts stay. The default height of this entry, 22.5,
    // is also below 100, so a file without the key ends up with 255.
    if (e.lab_height < 100) {
        e.pg_top = 15;
        e.pg_bottom = 10;
        e.pg_left = 5;
        e.pg_right = 5;
        e.lab_space = 2;
        e.lab_height = kParcelLabelHeight;
    }
}
} // namespace

int LabelPositions(int entry)
{
    switch (entry) {
    case kLayoutLarge: return 16;
    case kLayoutParcel: return 8;
    default: return 27;
    }
}

QString PrnSetupFile()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\prnsetup.ini"));
}

PrintLayoutEntry DefaultPrintLayoutEntry(int entry)
{
    PrintLayoutEntry e;
    e.pg_top = e.pg_left = e.pg_right = e.pg_bottom = 15;
    e.lab_space = 1.0;
    // The 22.5 also goes to the parcel entry, where LoadPrintLayout then turns it into
    // kParcelLabelHeight through ApplyParcelReset.
    e.lab_height = entry == kLayoutSmall ? kSmallLabelHeight : entry == kLayoutLarge ? kLargeLabelHeight : 22.5;
    e.lab_box = true;
    e.zipcode_position = 4;
    e.skip_labels = 1;
    e.jonching_office = U("귀하");
    e.lab_font_name = U("굴림체");
    e.prn_bottom_txt = U("출력: 고객관리 프로그램");
    e.font_size_addr = FontDefault(entry, 0);
    e.font_size_office = FontDefault(entry, 1);
    e.font_size_branch = FontDefault(entry, 2);
    e.font_size_duty = FontDefault(entry, 3);
    e.font_size_name = FontDefault(entry, 4);
    e.font_bold = false;
    e.no_officeinfo = false;
    e.name_space = true;
    return e;
}

// Changes the entry in place and silently; flags and texts are left alone. Numbers must not be
// NaN, which std::clamp can't bring into range; ReadFloat sees to that for loaded values.
void ClampPrintLayoutEntry(PrintLayoutEntry &e, int entry)
{
    for (double *m : {&e.pg_top, &e.pg_bottom, &e.pg_left, &e.pg_right})
        *m = std::clamp(*m, 0.0, kMaxMarginMm);
    e.lab_space = std::clamp(e.lab_space, 0.0, kMaxSpaceMm);
    e.lab_height = std::clamp(e.lab_height, kMinLabelHeight, kMaxLabelHeight);
    // The upper limit depends on the sheet: a start position of 20 stays in entry 1, becomes 16 in
    // entry 2 and 8 in entry 3.
    e.skip_labels = std::clamp(e.skip_labels, 1, LabelPositions(entry));
    e.zipcode_position = std::clamp(e.zipcode_position, 0, 4);
    for (int *f : {&e.font_size_addr, &e.font_size_office, &e.font_size_branch, &e.font_size_duty, &e.font_size_name})
        *f = std::clamp(*f, kMinFontSize, kMaxFontSize);
}

// Reports the first rule broken, in the order margins, spacing, height, start position, fonts, and
// changes nothing.
QString CheckPrintLayoutEntry(const PrintLayoutEntry &e, int entry)
{
    for (double m : {e.pg_top, e.pg_bottom, e.pg_left, e.pg_right})
        if (!(m >= 0 && m <= kMaxMarginMm))
            return U("여백은 0 에서 %1 MM 사이로 입력해 주세요.").arg(kMaxMarginMm);
    if (!(e.lab_space >= 0 && e.lab_space <= kMaxSpaceMm))
        return U("라벨간격은 0 에서 %1 MM 사이로 입력해 주세요.").arg(kMaxSpaceMm);
    // Height is judged only for the three label entries, 1 to 3, while the clamp applies to all
    // five.
    if (entry >= kLayoutSmall && entry <= kLayoutParcel &&
        !(e.lab_height >= kMinLabelHeight && e.lab_height <= kMaxLabelHeight))
        return U("라벨높이는 %1 에서 %2 사이로 입력해 주세요.").arg(kMinLabelHeight).arg(kMaxLabelHeight);
    if (e.skip_labels < 1 || e.skip_labels > LabelPositions(entry))
        return U("시작위치는 1 에서 %1 사이로 입력해 주세요.").arg(LabelPositions(entry));
    for (int f : {e.font_size_addr, e.font_size_office, e.font_size_branch, e.font_size_duty, e.font_size_name})
        if (f < kMinFontSize || f > kMaxFontSize)
            return U("폰트크기는 %1 에서 %2 사이로 입력해 주세요.").arg(kMinFontSize).arg(kMaxFontSize);
    return QString();
}

namespace {
// The keys of an entry, in the order the file is read and written, and the field each fills.
using E = PrintLayoutEntry;
// Each row sets exactly one of the four member pointers. Load and save test number, flag and
// integer in turn and take text as the remaining case, so a row with none set would go through a
// null member pointer.
struct LayoutKey
{
    const char *suffix;
    double E::*number = nullptr;
    bool E::*flag = nullptr;
    int E::*integer = nullptr;
    QString E::*text = nullptr;
    int width = 0; // text fields: bytes with the NUL
};
// A new setting needs its field, a default in DefaultPrintLayoutEntry and a row here; loading and
// saving then follow. The suffixes are part of the keys in users' files, so renaming one loses the
// saved value.
const LayoutKey kLayoutKeys[] = {
    {.suffix = "pg_top", .number = &E::pg_top},
    {.suffix = "pg_left", .number = &E::pg_left},
    {.suffix = "pg_right", .number = &E::pg_right},
    {.suffix = "pg_bottom", .number = &E::pg_bottom},
    {.suffix = "lab_space", .number = &E::lab_space},
    {.suffix = "lab_height", .number = &E::lab_height},
    {.suffix = "lab_box", .flag = &E::lab_box},
    {.suffix = "zipcode_position", .integer = &E::zipcode_position},
    {.suffix = "skip_labels", .integer = &E::skip_labels},
    {.suffix = "jonching_office", .text = &E::jonching_office, .width = 20},
    {.suffix = "lab_font_name", .text = &E::lab_font_name, .width = 30},
    {.suffix = "prn_bottom_txt", .text = &E::prn_bottom_txt, .width = 102},
    {.suffix = "font_size_addr", .integer = &E::font_size_addr},
    {.suffix = "font_size_office", .integer = &E::font_size_office},
    {.suffix = "font_size_branch", .integer = &E::font_size_branch},
    {.suffix = "font_size_duty", .integer = &E::font_size_duty},
    {.suffix = "font_size_name", .integer = &E::font_size_name},
    {.suffix = "font_bold", .flag = &E::font_bold},
    {.suffix = "no_officeinfo", .flag = &E::no_officeinfo},
    {.suffix = "name_space", .flag = &E::name_space},
};
} // namespace

void LoadPrintLayout(PrintLayout &layout, bool normal)
{
    const TIniFile ini(PrnSetupFile());
    const QString &s = normal ? kNormal : kDefault;
    for (int i = 0; i < 5; ++i) {
        // Defaults are made per entry because heights and font sizes differ; every key falls back
        // on its own, so a partly filled section still gives a complete entry.
        const PrintLayoutEntry d = DefaultPrintLayoutEntry(i);
        PrintLayoutEntry &e = layout[size_t(i)];
        for (const LayoutKey &k : kLayoutKeys) {
            const QString key = Key(i, k.suffix);
            if (k.number)
                e.*k.number = ReadFloat(ini, s, key, d.*k.number);
            else if (k.flag)
                e.*k.flag = ini.ReadBool(s, key, d.*k.flag);
            else if (k.integer)
                e.*k.integer = ini.ReadInteger(s, key, d.*k.integer);
            else
                e.*k.text = CopyTrimmed(ini.ReadString(s, key, d.*k.text), k.width);
        }
    }
    ApplyParcelReset(layout);
    // Clamping comes last, so whatever the file or the parcel reset supplied, the caller gets
    // numbers in range.
    for (int i = 0; i < 5; ++i)
        ClampPrintLayoutEntry(layout[size_t(i)], i);
}

PrintLayout LoadedPrintLayout()
{
    PrintLayout layout;
    LoadPrintLayout(layout, true);
    return layout;
}

QMarginsF PageMarginsOf(const PrintLayoutEntry &e)
{
    // QMarginsF takes left, top, right, bottom, which is not the order of the fields.
    return QMarginsF(e.pg_left, e.pg_top, e.pg_right, e.pg_bottom);
}

void SavePrintLayout(const PrintLayout &layout, bool normal)
{
    TIniFile ini(PrnSetupFile());
    ini.BeginUpdate(); // one write of the file for all keys
    const QString &s = normal ? kNormal : kDefault;
    for (int i = 0; i < 5; ++i) {
        const PrintLayoutEntry &e = layout[size_t(i)];
        for (const LayoutKey &k : kLayoutKeys) {
            const QString key = Key(i, k.suffix);
            if (k.number)
                WriteFloat(ini, s, key, e.*k.number);
            else if (k.flag)
                WriteFlag(ini, s, key, e.*k.flag);
            else if (k.integer)
                WriteInt(ini, s, key, e.*k.integer);
            else
                WriteText(ini, s, key, CopyTrimmed(e.*k.text, k.width));
        }
    }
}

QString DefaultPrintTitle(int mode)
{
    static const char *const titles[11] = {
        "등록자 상세 리스트    ( 3명씩 )", "전화번호 및  FAX 번호만    출력", "우편라벨 (소)", "우편라벨 (대)",
        "전화번호(포켓용)", "우편라벨 (본인)", "명함 출력(주소포함)", "고객 리스트(주소 포함))",
        "우편라벨 (등기/소포용)", "명함 출력", "등록자 상세 리스트    ( 1명씩 )"};
    // The array follows the print mode numbers 0 to 10; any other mode gives an empty title.
    return mode >= 0 && mode < 11 ? U(titles[mode]) : QString();
}

void LoadPrintTitles(PrintTitles &titles)
{
    const TIniFile ini(PrnSetupFile());
    // A title without a key shows the built-in one. Load and save both cut to 100 bytes, so a
    // loaded title is saved back unchanged.
    for (int i = 0; i < 11; ++i)
        titles.titles[size_t(i)] =
            CutTextBytes(ini.ReadString(kTitles, QStringLiteral("mode%1_prn_title").arg(i), DefaultPrintTitle(i)), 100);
}

void SavePrintTitles(const PrintTitles &titles)
{
    TIniFile ini(PrnSetupFile());
    ini.BeginUpdate(); // one write of the file for all keys
    for (int i = 0; i < 11; ++i)
        WriteText(ini, kTitles, QStringLiteral("mode%1_prn_title").arg(i), CutTextBytes(titles.titles[size_t(i)], 100));
}

void LoadSenderLabel(SenderLabel &label, const UserSettings &user)
{
    const TIniFile ini(PrnSetupFile());
    // Name and address come from the user's settings until the label has keys of its own. The
    // widths count the closing NUL, so 31 leaves 30 bytes of text.
    label.name = CopyTrimmed(ini.ReadString(kMyLabel, QStringLiteral("dm_name"), user.name), 31);
    label.addr1 = CopyTrimmed(ini.ReadString(kMyLabel, QStringLiteral("dm_addr1"), user.addr1), 81);
    label.addr2 = CopyTrimmed(ini.ReadString(kMyLabel, QStringLiteral("dm_addr2"), user.addr2), 81);
    label.sosok = CopyTrimmed(ini.ReadString(kMyLabel, QStringLiteral("dm_sosok"), QString()), 31);
    label.jonching = CopyTrimmed(ini.ReadString(kMyLabel, QStringLiteral("dm_jonching"), U("보냄")), 11);
    label.zipcode = CopyTrimmed(ini.ReadString(kMyLabel, QStringLiteral("dm_zipcode"), QStringLiteral("000-000")), 9);
    // Any mode but 1 becomes 0, small labels. Copies are held between 0 and 999, so zero is a
    // value that can be kept.
    label.mode = ini.ReadInteger(kMyLabel, QStringLiteral("dm_mode"), 0) == 1 ? 1 : 0;
    label.copies = std::clamp(ini.ReadInteger(kMyLabel, QStringLiteral("dm_copys"), 1), 0, 999);
}

void SaveSenderLabel(const SenderLabel &label)
{
    TIniFile ini(PrnSetupFile());
    ini.BeginUpdate(); // one write of the file for all keys
    WriteText(ini, kMyLabel, QStringLiteral("dm_name"), CopyTrimmed(label.name, 31));
    WriteText(ini, kMyLabel, QStringLiteral("dm_addr1"), CopyTrimmed(label.addr1, 81));
    WriteText(ini, kMyLabel, QStringLiteral("dm_addr2"), CopyTrimmed(label.addr2, 81));
    WriteText(ini, kMyLabel, QStringLiteral("dm_sosok"), CopyTrimmed(label.sosok, 31));
    WriteText(ini, kMyLabel, QStringLiteral("dm_jonching"), CopyTrimmed(label.jonching, 11));
    WriteText(ini, kMyLabel, QStringLiteral("dm_zipcode"), CopyTrimmed(label.zipcode, 9));
    WriteInt(ini, kMyLabel, QStringLiteral("dm_mode"), label.mode);
    // The key is spelled "dm_copys" in both load and save; changing only one would make the count
    // fall back to 1.
    WriteInt(ini, kMyLabel, QStringLiteral("dm_copys"), label.copies);
}
