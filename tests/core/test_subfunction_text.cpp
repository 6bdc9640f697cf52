// Tests of the text, number and phone helpers of unit Unsubfunction.
#include "core/text/Unsubfunction.h"

#include "core/text/Uncodec.h"
#include "core/text/Uncp949encoder.h"
#include "core/text/Unfixedtext.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>

#include <vector>

namespace {

// Exercises free functions that pull digits out of typed text, lay out phone numbers, format
// amounts, normalise dates, match anniversaries, cut addresses and CP949 bytes, find the host's
// IPv4 address and create empty files. Many tests walk a table of input and expected output and
// stream the input into the assertion, so a failing row names itself. This helper turns a QString
// into UTF-8, the form of the expected literals, so that a mismatch prints readable Korean. The
// last two tests have no fixed results: they compare the counted cuts and the encoder with what
// ToCp949 and FromCp949 give.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Both members point to string literals, which live as long as the program, so a table can copy
// rows freely.
struct PhoneCase
{
    const char *input;
    const char *expected;
};

// ---------------------------------------------------------------- digits

TEST(DigitHelpers, GetDigitsHonoursTheCharacterCount)
{
    EXPECT_EQ(str(GetDigits(QStringLiteral("02)123-4567"), 0)), "021234567");
    // The count limits the characters examined, not the digits returned: the first three are
    // "02)", which hold two digits. Zero or a negative count sets no limit of its own.
    EXPECT_EQ(str(GetDigits(QStringLiteral("02)123-4567"), 3)), "02");
    EXPECT_EQ(str(GetDigits(QStringLiteral("02)123-4567"), -5)), "021234567");
    EXPECT_EQ(str(GetDigits(QStringLiteral("02)1"), 40)), "021"); // stops at the end of the text
    EXPECT_EQ(str(GetDigits(QStringLiteral("전화: 없음"), 0)), "");
}

TEST(DigitHelpers, ScanStopsAfter126Characters)
{
    // The 125 dashes put "1" at position 126, the last one scanned, so "2345" is never reached.
    const QString text = QString(125, QLatin1Char('-')) + QStringLiteral("12345");
    EXPECT_EQ(str(GetDigits(text, 0)), "1");
    // A count above the cap does not raise it.
    EXPECT_EQ(str(GetDigits(text, 500)), "1");
    // After 124 blanks, "*" is character 125 and "#" is 126; "9" is 127 and is dropped.
    EXPECT_EQ(str(GetDialDigits(QString(124, QLatin1Char(' ')) + QStringLiteral("*#9"))), "*#");
}

TEST(DigitHelpers, DialDigitsKeepStarAndHash)
{
    EXPECT_EQ(str(GetDialDigits(QStringLiteral("*82#010-1234"))), "*82#0101234");
    // The plus sign goes with the letters, brackets and blanks; besides digits, just "*" and "#"
    // survive.
    EXPECT_EQ(str(GetDialDigits(QStringLiteral("내선 (12)+#"))), "12#");
}

// The digits every match of a number compares: Korea's international form (+82, 0082) is
// the domestic number, whatever is written between; nothing else changes.
TEST(DigitHelpers, PhoneDigitsAreDomestic)
{
    // The prefix counts only at the front and only when written as +82 or 0082: bare
    // "821066661111" and "010+82" keep their 82. A zero is put before the rest unless one is
    // already there, so "+82 (0)2 588 1234" gives "02..." and not "002...". "+82" with nothing
    // after it stays "82".
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"010-6666-1111", "01066661111"},   {"+82 10-6666-1111", "01066661111"}, {"+821066661111", "01066661111"},
        {"(+82) 2-588-1234", "025881234"},  {"+82 (0)2 588 1234", "025881234"},  {"0082 10 6666 1111", "01066661111"},
        {"00821066661111", "01066661111"},  {"821066661111", "821066661111"},    {"+1 212 555 0100", "12125550100"},
        {"010+82", "01082"},                {"+82", "82"},                       {"", ""},
    };
    for (const auto &[text, digits] : cases)
        EXPECT_EQ(GetPhoneDigits(QString::fromUtf8(text)), QString::fromLatin1(digits)) << text;
}

TEST(DigitHelpers, MobileNumbers)
{
    // The prefix and the digit count decide together. "02-1234-5678" has ten digits but the wrong
    // start, "010-123" starts well but has only six; ten to fourteen digits pass here and fifteen
    // fail. 070 counts as mobile, and words before the number are ignored.
    const std::vector<std::pair<const char *, bool>> cases = {
        {"010-1234-5678", true},   {"070-1234-5678", true}, {"02-1234-5678", false},
        {"010-123", false},        {"0101234567", true},    {"01012345678901", true},
        {"010123456789012", false}, {"", false},            {"휴대폰 011-234-5678", true},
    };
    for (const auto &[text, mobile] : cases)
        EXPECT_EQ(IsMobileNumber(QString::fromUtf8(text)), mobile) << text;
}

// ---------------------------------------------------------------- phone layout

TEST(PhoneLayout, AutoformOneSplitsKnownAreaCodes)
{
    // Non-mobile numbers fill fixed columns: area code right-aligned in four, ")", exchange
    // right-aligned in four, "-", last four. So "02-123-4567" becomes "  02" + ")" + " 123" + "-"
    // + "4567". Without an area code, blanks take the place of the code and its bracket. Mobile
    // numbers use three columns for the prefix. Text that does not fit a layout comes back as
    // typed, hyphens included.
    const std::vector<PhoneCase> cases = {
        {"010-1234-5678", "010)1234-5678"},
        {"011-234-5678", "011) 234-5678"},
        {"02-123-4567", "  02) 123-4567"},
        {"0212345678", "  02)1234-5678"},
        {"031-123-4567", " 031) 123-4567"},
        {"1588-1234", "     1588-1234"},
        {"123-4567", "      123-4567"},
        {"0507-1234-5678", "0507)1234-5678"},
        {"1234", "1234"},                      // fewer than 5 digits
        {"010-1234-5678, 02-111-2222", "010)1234-5678"},
        {"010-1234-5678.5", "010)1234-5678"},
        {"010123456789", "010123456789"},      // 12 digits are too many for a mobile number
        {"02-1234-5678-9012", "02-1234-5678-9012"}, // 13 digits
        {"내선 12", "내선 12"},                 // no number at all: kept as typed
        // Korea's international form is the domestic number.
        {"+82 10-6666-1111", "010)6666-1111"},
        {"+821066661111", "010)6666-1111"},
        {"+82 (0)2 588 1234", "  02) 588-1234"},
        {"0082-31-123-4567", " 031) 123-4567"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(FormatPhoneNumber(QString::fromUtf8(c.input), 1)), c.expected) << c.input;
}

TEST(PhoneLayout, MobileIsThirteenAndOthersFourteenCharacters)
{
    // The widths are 3+1+4+1+4 = 13 and 4+1+4+1+4 = 14. A three-digit exchange keeps its width
    // through a blank after the bracket, as in "011) 234-5678".
    for (const char *mobile : {"010-1234-5678", "011-234-5678", "016 987 6543"})
        EXPECT_EQ(FormatPhoneNumber(QString::fromLatin1(mobile), 1).size(), 13) << mobile;
    for (const char *other : {"02-123-4567", "031-123-4567", "1588-1234", "123-4567", "0507-1234-5678"})
        EXPECT_EQ(FormatPhoneNumber(QString::fromLatin1(other), 1).size(), 14) << other;
}

TEST(PhoneLayout, OnlyTheFirstOfTwoNumbersSeparatedByTwoBlanks)
{
    // Two blanks early in the text belong to the number; two blanks after the ninth
    // character end it.
    EXPECT_EQ(str(FormatPhoneNumber(QStringLiteral("010-1234-5678  02-111-2222"), 1)), "010)1234-5678");
    // The pair of blanks comes after only two characters here, against thirteen in the text above.
    // Ending the number at it would leave just "02", too short to lay out.
    EXPECT_EQ(str(FormatPhoneNumber(QStringLiteral("02  123 4567"), 1)), "  02) 123-4567");
}

TEST(PhoneLayout, AutoformOffKeepsEveryText)
{
    // With autoform 0 the text is returned untouched, with neither hyphens removed nor columns
    // padded.
    for (const char *text : {"010-1234-5678", "02-123-4567", "0212345678", "1234", ""})
        EXPECT_EQ(str(FormatPhoneNumber(QString::fromLatin1(text), 0)), text);
    EXPECT_EQ(str(FormatPhoneDigits(QStringLiteral("0212345678"), kPhoneModeOther, 0)), "0212345678");
}

// The split is counted from the right: the last four digits, then the exchange, then what remains.
// Ten digits fall into 3+3+4, so "0212345678" reads 021, 234, 5678; nine fall into 1+4+4, so
// "021234567" reads 0, 2123, 4567. Mobile numbers still drop the leading column.
TEST(PhoneLayout, OtherAutoformValuesSplitByLengthOnly)
{
    // Without the "01"/"02" rule a Seoul number is split by its length like any other.
    const std::vector<PhoneCase> cases = {
        {"0212345678", " 021) 234-5678"},
        {"02-123-4567", "   0)2123-4567"},
        {"010-1234-5678", "010)1234-5678"},
        {"011-234-5678", "011) 234-5678"},
        {"031-123-4567", " 031) 123-4567"},
        {"0507-1234-5678", "0507)1234-5678"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(FormatPhoneNumber(QString::fromLatin1(c.input), 2)), c.expected) << c.input;
}

TEST(PhoneLayout, FormatPhoneDigitsModes)
{
    // Here the caller names the mode instead of having it worked out from the number; the mobile
    // mode gives the 13-character form and the other one the 14-character form.
    EXPECT_EQ(str(FormatPhoneDigits(QStringLiteral("01012345678"), kPhoneModeMobile, 1)), "010)1234-5678");
    EXPECT_EQ(str(FormatPhoneDigits(QStringLiteral("021234567"), kPhoneModeOther, 1)), "  02) 123-4567");
    // Digits are read up to '~' (a range of numbers), '.' or ','.
    EXPECT_EQ(str(FormatPhoneDigits(QStringLiteral("02-123-4567~9"), kPhoneModeOther, 1)), "  02) 123-4567");
    // Mode 3 takes 11 digits at most, mode 4 twelve.
    EXPECT_EQ(str(FormatPhoneDigits(QStringLiteral("050712345678"), kPhoneModeMobile, 1)), "050712345678");
    // The same twelve digits that the mobile mode returned unchanged split into 4+4+4 in this
    // mode.
    EXPECT_EQ(str(FormatPhoneDigits(QStringLiteral("050712345678"), kPhoneModeOther, 1)), "0507)1234-5678");
    EXPECT_EQ(str(FormatPhoneDigits(QStringLiteral("1234"), kPhoneModeOther, 1)), "1234");
}

// ---------------------------------------------------------------- amounts and trims

TEST(AmountFormat, GroupsThousands)
{
    // The format pads to 16 characters, yet no expected text has leading blanks, so the padding
    // must be removed. The minus sign must not count as a digit when commas are placed: -123456
    // gives "-123,456" and -123 gets no comma at all.
    const std::vector<std::pair<double, const char *>> cases = {
        {1234567, "1,234,567"}, {-1234, "-1,234"}, {-123, "-123"},   {0, "0"},
        {999, "999"},           {1000, "1,000"},   {-123456, "-123,456"},
        {1234567890123.0, "1,234,567,890,123"},
        {-0.4, "0"}, // rounds to zero: no "-0"
        {2.5e9, "2,500,000,000"},
    };
    for (const auto &[amount, expected] : cases)
        EXPECT_EQ(str(FormatAmount(QStringLiteral("%16.0f"), amount)), expected) << amount;
}

TEST(AmountFormat, DecimalsStayUngrouped)
{
    // Commas go only to the left of the decimal point, and the number of decimals follows the
    // format: two turn .891 into .89, three turn .5 into .500.
    EXPECT_EQ(str(FormatAmount(QStringLiteral("%16.2f"), 1234567.891)), "1,234,567.89");
    EXPECT_EQ(str(FormatAmount(QStringLiteral("%.3f"), -1234.5)), "-1,234.500");
}

// The whole format has to be a single floating conversion: "%16.0f%s" starts well but is refused
// because "%s" would read an argument that was not passed, and "%d" would read a double as an int.
// The refused and the empty formats all yield the amount without decimals.
TEST(AmountFormat, OnlyAFloatingConversionIsUsedAsFormat)
{
    // Anything else would let a text drive printf; it falls back to the callers' format.
    for (const char *format : {"%s", "%n", "%16.0f%s", "abc", "%d", ""})
        EXPECT_EQ(str(FormatAmount(QString::fromLatin1(format), 1234567)), "1,234,567") << format;
}

TEST(TextHelpers, TrimRightAndResultSlot)
{
    EXPECT_EQ(str(TrimRightText(QStringLiteral("홍길동 \t\r\n "))), "홍길동");
    // Leading blanks are part of the text and stay.
    EXPECT_EQ(str(TrimRightText(QStringLiteral("  admin"))), "  admin");
    EXPECT_EQ(str(TrimRightText(QStringLiteral(" \t"))), "");

    // The slot holds 254 bytes, which is 127 syllables of two bytes each.
    const QString korean = QString(200, QChar(0xAC00)); // 400 CP949 bytes
    const QString copied = CopyToResultSlot(korean);
    EXPECT_EQ(Cp949Length(copied), 254);
    EXPECT_EQ(copied.size(), 127);
    EXPECT_EQ(str(CopyToResultSlot(QStringLiteral(".\\system\\prn.ini"))), ".\\system\\prn.ini");
    // The one-byte "a" shifts the syllables to odd offsets: 1 + 126 * 2 = 253, and one more
    // syllable would need byte 255.
    const QString odd = QStringLiteral("a") + korean;
    EXPECT_EQ(Cp949Length(CopyToResultSlot(odd)), 253); // never half a syllable
}

// ---------------------------------------------------------------- typed dates

TEST(TypedDates, NormaliseOrRefuse)
{
    // A date needs exactly three groups of digits; what stands between or after them may be dots,
    // slashes, blanks or Korean words. Two-digit years turn at 30: 29 becomes 2029, 30 becomes
    // 1930. The result must also exist in the calendar, so 2024-02-29 passes and 2023-02-29 gives
    // an empty text.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"2023.3.4", "2023-03-04"},
        {"2023/03/04", "2023-03-04"},
        {"2023-03-04", "2023-03-04"},
        {"23.3.4", "2023-03-04"},
        {"29.12.31", "2029-12-31"},
        {"30.3.4", "1930-03-04"},
        {"2023. 3. 4.", "2023-03-04"},
        {"2023년 3월 4일", "2023-03-04"},
        {"2024-02-29", "2024-02-29"},
        {"2023.2.30", ""},
        {"2023-02-29", ""},  // no such solar day
        {"2023-13-01", ""},
        {"2002-29-05", ""},
        {"12/25", ""},       // no year: refused, not completed with this year
        {"20230304", ""},    // one group
        {"2023-03-04-05", ""},
        {"0000-01-01", ""},
        {"", ""},
        {"abc", ""},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(str(NormalizeDateText(QString::fromUtf8(typed))), expected) << typed;
}

TEST(TypedDates, OnlyTheFirst127CharactersAreRead)
{
    // 120 blanks and 8 characters make 128, so the final "4" is cut off and only two groups
    // remain, which is refused. With 118 blanks the total is 126 and the date is read whole.
    const QString padded = QString(120, QLatin1Char(' ')) + QStringLiteral("2023-3-4");
    EXPECT_EQ(str(NormalizeDateText(padded)), ""); // the day lies beyond the read part
    const QString fits = QString(118, QLatin1Char(' ')) + QStringLiteral("2023-3-4");
    EXPECT_EQ(str(NormalizeDateText(fits)), "2023-03-04");
}

// ---------------------------------------------------------------- anniversaries

TEST(Anniversaries, MarkedDaySolarAndLunar)
{
    // The mark "-" makes the stored date lunar; "+" or an empty mark makes it solar.
    struct Case
    {
        const char *day;
        const char *stored;
        const char *mark;
        bool match;
    };
    // Only month and day are compared, which is why stored years such as 1970 match a day in 2024.
    // For a lunar mark it is the day being checked that is converted, and a day with no lunar date
    // cannot match. Both dates must have the full ten-character form.
    const std::vector<Case> cases = {
        {"2024-02-10", "1970-01-01", "-", true},  // 2024-02-10 is lunar 2024-01-01
        {"2024-02-10", "1970-01-01", "+", false},
        {"2024-02-10", "1970-02-10", "+", true},
        {"2024-02-10", "1970-02-10", "", true},
        {"2024-02-10", "1970-02-10", "-", false}, // a lunar 02-10 is another day
        {"2023-09-29", "1955-08-15", "-", true},  // 추석
        {"2020-06-20", "1990-04-29", "-", true},  // a day of the leap 4th month counts as month 4
        {"2024-02-10", "70-01-01", "-", false},   // not 10 characters
        {"2024-2-10", "1970-02-10", "+", false},
        {"1850-02-10", "1970-02-10", "-", false}, // outside the lunar table
        {"2044-02-10", "1970-01-11", "-", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesMarkedDay(QString::fromLatin1(c.day), QString::fromLatin1(c.stored), QString::fromLatin1(c.mark)),
                  c.match)
            << c.day << " " << c.stored << " " << c.mark;
}

TEST(Anniversaries, SolarOrLunarMatchesEitherCalendar)
{
    // The stored date comes first here, while MatchesMarkedDay takes the day first. Both are
    // QString, so the compiler would not notice swapped arguments.
    struct Case
    {
        const char *stored;
        const char *day;
        bool match;
    };
    // No mark is passed, so either calendar is enough: 2024-02-10 matches a stored 02-10 directly
    // and a stored 01-01 through its lunar date. Two empty texts are equal but still do not match.
    const std::vector<Case> cases = {
        {"1970-02-10", "2024-02-10", true},  // solar month-day
        {"1970-01-01", "2024-02-10", true},  // lunar month-day of the day
        {"1970-03-01", "2024-02-10", false},
        {"1970-02-10", "1850-02-10", true},  // no lunar date: the solar side still counts
        {"1970-01-01", "1850-02-10", false},
        {"1970-01-01", "2024-2-10", false},
        {"", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesDaySolarOrLunar(QString::fromLatin1(c.stored), QString::fromLatin1(c.day)), c.match)
            << c.stored << " " << c.day;
}

// ---------------------------------------------------------------- map search address

TEST(AddressCut, CutAfterTheParcelNumber)
{
    // The cut needs an area word followed by a blank, then runs over digits, hyphens and blanks
    // and stops at the next other character. That keeps the blank after "123-45", and in "12-3 2층"
    // it also takes the floor's "2". When "번지" follows the number it is kept too. An address
    // without such a word and blank is returned whole.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"부산시 해운대구 우동 1번지 101호", "부산시 해운대구 우동 1번지"},
        {"서울시 강남구 역삼동 123-45 삼성빌딩", "서울시 강남구 역삼동 123-45 "},
        {"경기도 화성시 봉담읍 상리 12-3 한빛빌라", "경기도 화성시 봉담읍 상리 12-3 "}, // "리 " before "읍 "
        {"경기도 화성시 봉담읍 상리 12-3 2층", "경기도 화성시 봉담읍 상리 12-3 2"},  // digits and blanks run on
        {"서울시 중구 세종대로길 110 시청", "서울시 중구 세종대로길 110 "},
        {"서울시 강남구 역삼동", "서울시 강남구 역삼동"},                    // no blank after the word
        {"Seoul Gangnam-gu", "Seoul Gangnam-gu"},
        {"", ""},
    };
    for (const auto &[address, expected] : cases)
        EXPECT_EQ(str(CutAddressAtParcel(QString::fromUtf8(address))), expected) << address;
}

TEST(AddressCut, LongAddressIsCutTo127BytesOnAWholeSyllable)
{
    // 1 + 63 * 2 = 127 bytes, so the limit is filled exactly by 64 characters: the "a" and 63
    // syllables.
    const QString address = QStringLiteral("a") + QString(100, QChar(0xAC00));
    const QString cut = CutAddressAtParcel(address);
    EXPECT_EQ(Cp949Length(cut), 127);
    EXPECT_EQ(cut.size(), 64);
}

// ---------------------------------------------------------------- host and files

TEST(LocalAddress, IsAnIpv4AddressOfThisHostAndNotLoopbackWhenThereIsANetwork)
{
    const QString ip = GetLocalIpAddress();
    // Worked out from Qt's interface list independently of GetLocalIpAddress, so the two can be
    // checked against each other.
    bool haveNetwork = false;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!iface.flags().testFlag(QNetworkInterface::IsUp) || !iface.flags().testFlag(QNetworkInterface::IsRunning)
            || iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            haveNetwork = haveNetwork || entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    }
    // The skip needs both conditions. An empty result on a host that does have a network goes on
    // and fails at the protocol check, because an empty text gives a null QHostAddress.
    if (!haveNetwork && ip.isEmpty()) {
        GTEST_SKIP() << "this host has no IPv4 address at all";
    }

    const QHostAddress address(ip);
    ASSERT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << str(ip);
    // A loopback address is accepted at this point even if it is not listed; the next check rules
    // it out when a network exists.
    EXPECT_TRUE(QNetworkInterface::allAddresses().contains(address) || address.isLoopback()) << str(ip);
    if (haveNetwork) {
        EXPECT_FALSE(address.isLoopback()) << str(ip);
    }
}

TEST(MarkerFile, CreatedEmptyUnderTheProgramFolder)
{
    // Declared before the first CreateEmptyFile, since the relative name is expected to land under
    // this folder.
    TempProgramFolder folder;
    ASSERT_TRUE(CreateEmptyFile(QStringLiteral("restruct.rbd")));
    ASSERT_TRUE(QFileInfo::exists(folder.File(QStringLiteral("restruct.rbd"))));
    EXPECT_EQ(QFileInfo(folder.File(QStringLiteral("restruct.rbd"))).size(), 0);

    // An existing file is replaced by an empty one.
    folder.WriteFile(QStringLiteral("restruct.rbd"), QByteArrayLiteral("stale contents"));
    // The size is then read through a new QFileInfo, because a QFileInfo object caches what it has
    // read and could still report the old contents.
    ASSERT_TRUE(CreateEmptyFile(QStringLiteral("restruct.rbd")));
    EXPECT_EQ(QFileInfo(folder.File(QStringLiteral("restruct.rbd"))).size(), 0);

    // An absolute path stays where it points.
    const QString absolute = folder.File(QStringLiteral("system/marker.tmp"));
    ASSERT_TRUE(CreateEmptyFile(absolute));
    EXPECT_TRUE(QFileInfo::exists(absolute));
}

TEST(MarkerFile, FalseWhenItCannotBeCreated)
{
    TempProgramFolder folder;
    // A missing parent folder is not created on the way; the call reports failure, as it does for
    // an empty name.
    EXPECT_FALSE(CreateEmptyFile(QStringLiteral("no such folder/restruct.rbd")));
    EXPECT_FALSE(CreateEmptyFile(QString()));
    EXPECT_FALSE(CreateEmptyFile(QStringLiteral("system"))); // a folder, not a file
}

} // namespace

// ---------------------------------------------------------------------------------------
// CP949 lengths and cuts: the counted way for plain names must give what encoding gives.

TEST(Cp949Cuts, CountedLengthsAndCutsAgreeWithEncoding)
{
    // The mix covers empty text, plain ASCII, standard and extended syllables, blanks at both
    // ends, single jamo, Chinese characters, kana and control characters, with one-byte and
    // two-byte characters alternating in some.
    const QString texts[] = {QString(),
                             QStringLiteral("Hong"),
                             QString::fromUtf8("홍길동"),
                             QString::fromUtf8("  홍길동 \t"),
                             QString::fromUtf8("홍a길b동c"),
                             QString::fromUtf8("똠방각하"),
                             QStringLiteral("a\\b~c"),
                             QString::fromUtf8("漢字 이름"),
                             QString::fromUtf8("ㄱㄴ 자모"),
                             QString::fromUtf8("日本語テキスト"),
                             QStringLiteral("\x01x\x02")};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray bytes = ToCp949(text);
        EXPECT_EQ(Cp949Length(text), bytes.size());
        // Running from 0 to one past the full length tries a cut at each byte, including the
        // middle of two-byte characters, and also the case where nothing is cut.
        for (int n = 0; n <= bytes.size() + 1; ++n) {
            SCOPED_TRACE(n);
            // A text that fits is expected back as it is, not after a trip through CP949 and back.
            EXPECT_EQ(CutToBytes(text, n), bytes.size() <= n ? text : FromCp949(CutCp949Bytes(bytes, n)));
            // Cutting comes before trimming, and the order shows: "  홍길동" cut to 4 bytes is two
            // blanks and "홍", trimmed to "홍", whereas trimming first would leave room for "홍길".
            QByteArray cut = CutCp949Bytes(bytes, n);
            // The cast matters where char is signed: the lead bytes of Korean characters are above
            // 0x7F, would turn negative and would be stripped as if they were blanks. Control
            // characters count as blanks here.
            while (!cut.isEmpty() && static_cast<unsigned char>(cut.front()) <= ' ')
                cut.remove(0, 1);
            while (!cut.isEmpty() && static_cast<unsigned char>(cut.back()) <= ' ')
                cut.chop(1);
            EXPECT_EQ(CutTextBytes(text, n), FromCp949(cut));
        }
    }
}

TEST(Cp949Cuts, EncoderGivesTheCodecsBytesForEverySyllableAndMixedTexts)
{
    // Every Hangul syllable, the standard ones and the extended ones (such as "똠"), in one
    // text and one by one; then texts that take the codec's own way.
    QString syllables;
    // The range holds 11,172 syllables, and its end lies well below the top of char16_t, so the
    // counter cannot wrap.
    for (char16_t u = 0xAC00; u <= 0xD7A3; ++u)
        syllables += QChar(u);
    // One encoder serves all the calls below, so anything it wrongly carried over from one text to
    // the next would show up as a difference.
    Cp949Encoder encode;
    EXPECT_EQ(encode(syllables), ToCp949(syllables));
    const QString texts[] = {QString(), QStringLiteral("Kim 01-15"), QString::fromUtf8("김민수 생일"), QString::fromUtf8("똠방각하 결혼기념일"),
                             QStringLiteral("a\\b~c"), QString::fromUtf8("漢字名"), QString::fromUtf8("ㄱㄴ"), QStringLiteral("\x01\x7f"),
                             QString::fromUtf8("가\u00e9")};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(encode(text), ToCp949(text));
    }
    // Single syllables are sampled at every 97th position, 116 in all. As 97 shares no factor with
    // the 28 final-consonant forms, the samples do not keep landing on the same ending.
    for (qsizetype i = 0; i < syllables.size(); i += 97)
        EXPECT_EQ(encode(syllables.mid(i, 1)), ToCp949(syllables.mid(i, 1)));
}
