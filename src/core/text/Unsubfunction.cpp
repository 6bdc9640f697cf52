#include "core/text/Unsubfunction.h"

#include "core/text/Uncodec.h"
#include "core/date/Undate.h"
#include "core/platform/ProgramFolder.h"

#include <QDate>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <optional>

namespace {

// Capacities of the result slots the callers were written against (terminating NUL
// included).
constexpr int kCopySlotBytes = 255;
constexpr int kAddressSlotBytes = 128;
// GetDigits and GetDialDigits look at no more than this many characters.
constexpr int kDigitScanLimit = 126;
// FormatPhoneNumber keeps at most this many digits of a typed number.
constexpr int kPhoneDigitLimit = 15;
// A typed date is read up to this many characters.
constexpr int kTypedDateLimit = 127;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The domestic digits of a number whose digits are `digits`: after a '+' (written before the
// first digit) the country code 82, or the international prefix and code 0082, stand for the
// domestic 0. A national number never begins with 0 after the code, but "(0)" is often
// written there; it is the same 0.
QString DomesticDigits(const QString &digits, bool plus)
{
    QString national;
    if (plus && digits.startsWith(QLatin1String("82")))
        national = digits.mid(2);
    else if (digits.startsWith(QLatin1String("0082")))
        national = digits.mid(4);
    if (national.isEmpty())
        return digits;
    return national.startsWith(QLatin1Char('0')) ? national : QLatin1Char('0') + national;
}

// True when a '+' comes before the first digit of the text.
bool PlusBeforeDigits(const QString &text)
{
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            return false;
        if (c == QLatin1Char('+'))
            return true;
    }
    return false;
}

// The layout of FormatPhoneDigits, or nothing when the digits cannot be laid out.
std::optional<QString> layoutPhoneDigits(const QString &input, int mode, int isTelAutoform)
{
    QString digits;
    for (QChar c : input) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('~'))
            break;
        if (isAsciiDigit(c))
            digits.append(c);
    }
    const bool mobile = mode == kPhoneModeMobile;
    if (digits.size() < 5 || digits.size() > (mobile ? 11 : 12))
        return std::nullopt;

    const QString line = digits.right(4);
    const QString prefix = digits.left(digits.size() - 4);
    QString area;
    QString exchange;
    bool split = false;
    if (isTelAutoform == 1) {
        // The two area codes everybody types: mobile "01x" and Seoul "02".
        if (prefix.startsWith(QLatin1String("01"))) {
            area = prefix.left(3);
            exchange = prefix.mid(3);
            split = true;
        } else if (prefix.startsWith(QLatin1String("02"))) {
            area = prefix.left(2);
            exchange = prefix.mid(2);
            split = true;
        }
    }
    if (!split) {
        // By length alone: "1588" (no area code), "0507 1234", "031 123", "0 1234".
        const qsizetype n = prefix.size();
        int areaLength = 0;
        if (n <= 4)
            areaLength = 0;
        else if (n == 5)
            areaLength = 1;
        else if (n == 8)
            areaLength = 4;
        else
            areaLength = 3;
        area = prefix.left(areaLength);
        exchange = prefix.mid(areaLength);
    }

    const QByteArray a = area.toLatin1();
    const QByteArray e = exchange.toLatin1();
    const QByteArray l = line.toLatin1();
    const char areaMark = area.isEmpty() ? ' ' : ')';
    const char exchangeMark = exchange.isEmpty() ? ' ' : '-';
    if (mobile)
        return QString::asprintf("%3s%c%4s%c%4s", a.constData(), areaMark, e.constData(), exchangeMark, l.constData());
    return QString::asprintf("%4s%c%4s%c%4s", a.constData(), areaMark, e.constData(), exchangeMark, l.constData());
}

QString monthDay(const QString &date)
{
    return date.mid(5, 5);
}

// The lunar date of a solar "yyyy-mm-dd", or an empty text when it has none.
QString lunarOf(const QString &solar)
{
    QString lunar;
    if (sunDate.SolarToLunar(solar, lunar) != 1)
        return QString();
    return lunar;
}

} // namespace

QString CopyToResultSlot(const QString &text)
{
    return CutToBytes(text, kCopySlotBytes - 1);
}

QString GetDigits(const QString &text, int n)
{
    const qsizetype limit = (n > 0 && n < kDigitScanLimit) ? n : kDigitScanLimit;
    QString out;
    for (qsizetype i = 0; i < text.size() && i < limit; ++i) {
        if (isAsciiDigit(text.at(i)))
            out.append(text.at(i));
    }
    return out;
}

QString GetDialDigits(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size() && i < kDigitScanLimit; ++i) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c) || c == QLatin1Char('*') || c == QLatin1Char('#'))
            out.append(c);
    }
    return out;
}

QString GetPhoneDigits(const QString &text)
{
    return DomesticDigits(GetDigits(text), PlusBeforeDigits(text.left(kDigitScanLimit)));
}

bool IsMobileNumber(const QString &text)
{
    const QString digits = GetDigits(text, 0);
    return digits.size() >= 10 && digits.size() <= 14
        && (digits.startsWith(QLatin1String("01")) || digits.startsWith(QLatin1String("07")));
}

QString FormatPhoneNumber(const QString &text, int isTelAutoform)
{
    if (isTelAutoform == 0)
        return text;

    // Only the first number counts: a comma, a full stop or two blanks late in the text
    // (area code and exchange are sometimes typed with one blank) start the next one.
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            break;
        if (c == QLatin1Char(' ') && i >= 9 && text.at(i - 1) == QLatin1Char(' '))
            break;
        if (isAsciiDigit(c)) {
            digits.append(c);
            if (digits.size() >= kPhoneDigitLimit)
                break;
        }
    }

    digits = DomesticDigits(digits, PlusBeforeDigits(text));
    const int mode = digits.startsWith(QLatin1String("01")) ? kPhoneModeMobile : kPhoneModeOther;
    // A text that cannot be laid out is kept as the user typed it, not reduced to digits:
    // "내선 12" must not lose its word.
    return layoutPhoneDigits(digits, mode, isTelAutoform).value_or(text);
}

QString FormatPhoneDigits(const QString &digits, int mode, int isTelAutoform)
{
    if (isTelAutoform == 0)
        return digits;
    return layoutPhoneDigits(digits, mode, isTelAutoform).value_or(digits);
}

QString TrimRightText(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0) {
        const char16_t c = text.at(end - 1).unicode();
        if (c > u' ' && c != 0x7F)
            break;
        --end;
    }
    return text.left(end);
}

QString FormatAmount(const QString &format, double amount)
{
    // One floating-point conversion with flags, width and precision, nothing else: the format
    // is handed to printf, so nothing else may reach it.
    static const QRegularExpression allowed(QStringLiteral("^%[-+ #0]*[0-9]{0,2}(\\.[0-9]{1,2})?[fF]$"));
    const QByteArray fmt = allowed.match(format).hasMatch() ? format.toLatin1() : QByteArrayLiteral("%16.0f");
    const QString printed = QString::asprintf(fmt.constData(), amount);

    // The decimal part goes over as it is; the whole part is grouped from the right up to
    // the blanks that the width put in front.
    const qsizetype dot = printed.indexOf(QLatin1Char('.'));
    const qsizetype end = dot >= 0 ? dot : printed.size();
    QString whole;
    int run = 0;
    for (qsizetype i = end - 1; i >= 0; --i) {
        const QChar c = printed.at(i);
        if (c == QLatin1Char(' '))
            break;
        const bool sign = c == QLatin1Char('-') || c == QLatin1Char('+');
        if (run == 3 && !sign) {
            whole.prepend(QLatin1Char(','));
            run = 0;
        }
        whole.prepend(c);
        ++run;
    }
    QString result = whole + (dot >= 0 ? printed.mid(dot) : QString());

    // A small negative amount rounds to zero; "-0" is no amount anyone writes.
    if (result.startsWith(QLatin1Char('-'))) {
        bool zero = true;
        for (qsizetype i = 1; i < result.size() && zero; ++i) {
            const QChar c = result.at(i);
            zero = c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
        }
        if (zero)
            result.remove(0, 1);
    }
    return result;
}

QString NormalizeDateText(const QString &typed)
{
    const QString text = typed.left(kTypedDateLimit);
    QStringList groups;
    QString current;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            current.append(c);
        } else if (!current.isEmpty()) {
            groups.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        groups.append(current);

    // A month-day alone, or a run of digits, is no full date: completing it with today's
    // year would put a date into a search that the user never typed.
    if (groups.size() != 3)
        return QString();
    const QString &yearText = groups.at(0);
    if (yearText.size() > 4 || groups.at(1).size() > 2 || groups.at(2).size() > 2)
        return QString();

    int year = yearText.toInt();
    if (yearText.size() <= 2)
        year += year < 30 ? 2000 : 1900;
    const QDate date(year, groups.at(1).toInt(), groups.at(2).toInt());
    if (!date.isValid() || year < 1)
        return QString();
    return sunDate.FormatDate(date.year(), date.month(), date.day());
}

bool MatchesDaySolarOrLunar(const QString &storedDate, const QString &day)
{
    if (storedDate.size() != 10 || day.size() != 10)
        return false;
    const QString wanted = monthDay(storedDate);
    if (wanted == monthDay(day))
        return true;
    const QString lunar = lunarOf(day);
    return !lunar.isEmpty() && wanted == monthDay(lunar);
}

bool MatchesMarkedDay(const QString &day, const QString &storedDate, const QString &mark)
{
    if (storedDate.size() != 10 || day.size() != 10)
        return false;
    if (mark.startsWith(QLatin1Char('-'))) {
        const QString lunar = lunarOf(day);
        return !lunar.isEmpty() && monthDay(storedDate) == monthDay(lunar);
    }
    return monthDay(storedDate) == monthDay(day);
}

QString GetLocalIpAddress()
{
    // The host name often resolves to a loopback address only (Debian puts 127.0.1.1 into
    // /etc/hosts), which is useless to a phone or a PC on the office network: an address of
    // the name that is not loopback comes first, then one of a running network interface, and
    // the loopback address of the name only when there is nothing else.
    QString loopback;
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress &address : info.addresses()) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (!address.isLoopback())
                return address.toString();
            if (loopback.isEmpty())
                loopback = address.toString();
        }
    }
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return loopback;
}

QString CutAddressAtParcel(const QString &address)
{
    const QString text = CutToBytes(address, kAddressSlotBytes - 1);

    const QString parcel = QStringLiteral("번지");
    const qsizetype at = text.indexOf(parcel);
    if (at >= 0)
        return text.left(at + parcel.size());

    // The words are searched in the decoded text, so a word can only match whole
    // characters, never the second half of one syllable and the first of the next.
    static const QString keywords[] = {QStringLiteral("길 "), QStringLiteral("리 "), QStringLiteral("읍 "),
                                       QStringLiteral("면 "), QStringLiteral("동 ")};
    for (const QString &keyword : keywords) {
        const qsizetype found = text.indexOf(keyword);
        if (found < 0)
            continue;
        qsizetype end = found + keyword.size();
        while (end < text.size()) {
            const QChar c = text.at(end);
            if (!isAsciiDigit(c) && c != QLatin1Char('-') && c != QLatin1Char(' '))
                break;
            ++end;
        }
        return text.left(end);
    }
    return text;
}

bool CreateEmptyFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString file = platform::ResolveProgramPath(path);
    if (QFile::exists(file) && !QFile::remove(file))
        return false;
    QFile created(file);
    if (!created.open(QIODevice::ReadWrite))
        return false;
    created.close();
    return true;
}
