/*
 * Picks and words what the contact reports and labels print. RowsForScope narrows the contact
 * list, FillPocketList turns rows into numbered phone lines, and the small text functions format a
 * single value. Only the photo functions touch the disk, LoadContactPhoto opening whatever
 * ContactPhotoFile finds. Nothing is kept between calls, so they can run in any order.
 */
#include "printing/Unprnrules.h"

#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/text/Untext.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>

namespace {
bool IsHangulSyllable(QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; }
} // namespace

ContactRows RowsForScope(const ContactPrintSource &source, int scope)
{
    ContactRows out;
    if (scope == kScopeMarked) {
        const QString mark = U("☞");
        for (const ContactRow &row : source.listed)
            if (row["SELEC"].trimmed() == mark)
                out.push_back(row);
    } else if (scope == kScopeSelected) {
        // Walking the list rather than the selection gives list order, and taken lets a repeated
        // OID through once: OIDs 7 and 3 selected against rows 3, 5, 7, 3 give rows 3 and 7.
        const QSet<QString> wanted(source.selectedOids.begin(), source.selectedOids.end());
        QSet<QString> taken;
        for (const ContactRow &row : source.listed) {
            const QString oid = row["OID"];
            if (wanted.contains(oid) && !taken.contains(oid)) {
                taken.insert(oid);
                out.push_back(row);
            }
        }
    } else {
        // Any scope other than 1 or 2 lands here, so an unknown number prints the whole list.
        out = source.listed;
    }
    return out;
}

QString LabelNameText(const QString &name)
{
    // The size test comes first because name[2] must exist. Single jamo lie outside the syllable
    // range, so a name holding one stays unchanged.
    if (name.size() == 3 && IsHangulSyllable(name[0]) && IsHangulSyllable(name[1]) && IsHangulSyllable(name[2]))
        return QStringLiteral("%1  %2 %3").arg(name[0]).arg(name[1]).arg(name[2]);
    return name;
}

QString LabelPostcodeText(const QString &postcode)
{
    QString digits;
    for (QChar c : postcode)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // "123456" becomes "123-456" here and "1 2 3 - 4 5 6" below; a five-digit "06236" gets no
    // hyphen and ends as "0 6 2 3 6".
    if (digits.size() == 6)
        digits.insert(3, QLatin1Char('-'));
    QString out;
    for (QChar c : digits) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += c;
    }
    return out;
}

LabelLayout LabelLayoutFor(int mode, int zipcodePosition)
{
    if (zipcodePosition == 2 || zipcodePosition == 3)
        return LabelLayout::Office;
    // Position 4 in mode 8 falls through to Plain, as positions 0 and 1 do.
    if (zipcodePosition == 4 && mode != 8)
        return LabelLayout::Address;
    return LabelLayout::Plain;
}

QString SexText(const QString &sex)
{
    const QString s = sex.trimmed();
    return s == U("남") || s == QLatin1String("+") ? U("(남)") : U("(여)");
}

QString SolarLunarText(const QString &chk)
{
    return chk.trimmed() == QLatin1String("+") ? U("(양)") : U("(음)");
}

QString MarriedText(const QString &marrychk)
{
    return marrychk.trimmed() == QLatin1String("T") ? U("(기혼)") : QString();
}

QString CaptionOrTitle(const QString &userCaption, const QString &columnTitle)
{
    // Length counts CP949 bytes, two per Hangul syllable: "이름" has 4 and stays, "ABC" has 3 and
    // gives way.
    return Cp949Length(userCaption) < 4 ? columnTitle : userCaption;
}

std::vector<PocketRow> FillPocketList(const ContactRows &rows)
{
    std::vector<PocketRow> out;
    qint64 no = 0;
    for (const ContactRow &row : rows) {
        PocketRow first;
        first.name = row["NAME"];
        bool firstUsed = false;
        // The contact's first entry goes out on the row holding the name, later ones on nameless
        // rows. The number runs on across contacts instead of restarting.
        auto add = [&](const QString &kind, const QString &text) {
            if (!firstUsed) {
                first.kind = kind;
                first.tel = text;
                first.no = ++no;
                out.push_back(first);
                firstUsed = true;
            } else {
                PocketRow r;
                r.kind = kind;
                r.tel = text;
                r.no = ++no;
                out.push_back(r);
            }
        };
        const QString office = row["OFFICE"].trimmed();
        if (!office.isEmpty())
            add(QStringLiteral("."), office);
        const std::pair<const char *, const char *> phones[] = {
            {"P", "HPHONE"}, {"H", "TEL1"}, {"O", "TEL2"}, {"C", "TEL3"}};
        for (const auto &[kind, column] : phones) {
            // Numbers of six characters or fewer are skipped; "1234567" is padded on the left to
            // eight.
            const QString tel = row[column];
            if (tel.size() > 6)
                add(QLatin1String(kind), tel.rightJustified(8, QLatin1Char(' ')));
        }
        // A contact with neither company nor usable phone still gets one row, with its name alone.
        if (!firstUsed) {
            first.no = ++no;
            out.push_back(first);
        }
    }
    return out;
}

QString ContactPhotoFile(const QString &photoFolder, const QString &picture)
{
    const QString name = picture.trimmed();
    // The name must stay a plain file name inside the photo folder; a colon is refused too, since
    // it could introduce a drive.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || name.contains(QLatin1Char(':')))
        return QString();
    for (const QString &candidate : {name + QStringLiteral("_prn.JPG"), name + QStringLiteral(".JPG")}) {
        const QString path = JoinPath(photoFolder, candidate);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QImage LoadContactPhoto(const QString &photoFolder, const QString &picture)
{
    const QString path = ContactPhotoFile(photoFolder, picture);
    // A null image means no file was found or Qt could not decode it.
    return path.isEmpty() ? QImage() : QImage(path);
}
