/*
 * Builds the two parts of a quick search from the same field values: a WHERE text with its bound
 * values, and an optional key that leads to the candidate rows. Neither function keeps state. Both
 * fold the name to upper case and lay out the phone text the same way, so key and condition start
 * from the same text. The key stands for one field only, so it cannot replace the condition.
 */
#include "contacts/Unquicksearch.h"

#include "core/text/Unsubfunction.h"

#include <QStringList>
#include <QVariantList>

namespace {

// "contains" with the typed text taken literally.
const QString kLikeContains = QStringLiteral(" LIKE ? ESCAPE '\\' ");

// The first characters of a suffix that ADDRSEEK keeps as its key.
constexpr int kSeekKeyLength = 16;

QString QuickSearchNumber(const QString &tel, int isTelAutoform)
{
    return FormatPhoneNumber(tel.trimmed(), isTelAutoform).trimmed();
}

} // namespace

std::optional<ContactSeekKey> QuickSearchSeekKey(const QuickSearchFields &f, int isTelAutoform)
{
    // Any filled field narrows the rows; the name (or company) and the phone have keys. A
    // number's digits are in every number that contains it, whatever its layout.
    if (!f.name.isEmpty())
        return ContactSeekKey{QStringLiteral("N"), f.name.toUpper().left(kSeekKeyLength)};
    if (!f.tel.isEmpty()) {
        // A phone text that leaves no digits gives no key; the rows are then narrowed by the
        // condition alone.
        const QString digits = GetPhoneDigits(QuickSearchNumber(f.tel, isTelAutoform));
        if (!digits.isEmpty())
            return ContactSeekKey{QStringLiteral("T"), digits.left(kSeekKeyLength)};
    }
    return std::nullopt;
}

SqlCondition QuickSearchCondition(const QuickSearchFields &f, int isTelAutoform)
{
    QStringList groups;
    QVariantList values;
    if (!f.name.isEmpty()) {
        // Each %1 brings one placeholder, so the name is bound twice, and its outer blanks keep it
        // apart from the OR that follows.
        groups << QStringLiteral(" ( UPPER(NAME)%1OR UPPER(OFFICE)%1) ").arg(kLikeContains);
        values << LikeContainsPattern(f.name.toUpper()) << LikeContainsPattern(f.name.toUpper());
    }
    if (!f.namecode.isEmpty()) {
        groups << QStringLiteral(" UPPER(NAMECODE)%1").arg(kLikeContains);
        values << LikeContainsPattern(f.namecode.toUpper());
    }
    if (!f.user.isEmpty()) {
        groups << QStringLiteral(" DDNAME%1").arg(kLikeContains);
        values << LikeContainsPattern(f.user);
    }
    // Tested and searched trimmed, so a text of blanks adds nothing here, while blanks in the name
    // do count.
    if (!f.concern1.trimmed().isEmpty()) {
        groups << QStringLiteral(" ( CONCERN1%1OR CONCERNS%1) ").arg(kLikeContains);
        values << LikeContainsPattern(f.concern1.trimmed()) << LikeContainsPattern(f.concern1.trimmed());
    }
    if (!f.concern2.isEmpty()) {
        groups << QStringLiteral(" CONCERN2%1").arg(kLikeContains);
        values << LikeContainsPattern(f.concern2);
    }
    if (!f.tel.isEmpty()) {
        const QString pattern = LikeContainsPattern(QuickSearchNumber(f.tel, isTelAutoform));
        groups << QStringLiteral(" ( HPHONE%1OR TEL1%1OR TEL2%1OR TEL3%1OR FAX2%1) ").arg(kLikeContains);
        values << pattern << pattern << pattern << pattern << pattern;
    }
    if (!f.seekstr.isEmpty()) {
        groups << QStringLiteral(" UPPER(SEEKSTR)%1").arg(kLikeContains);
        values << LikeContainsPattern(f.seekstr.toUpper());
    }
    return SqlCondition(groups.join(QStringLiteral(" AND ")), values);
}
