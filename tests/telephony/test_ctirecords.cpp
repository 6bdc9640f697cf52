// The call event record byte for byte, its normalisation, the numbers read out of it, and the
// start of a call record.
#include "telephony/engine/Unctirecords.h"

#include "core/data/Undm.h"
#include "core/text/Uncodec.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(CtiEventLayout, BlankRecordIsFramedAndSpacePadded)
{
    const CtiEventRecord e;
    const QByteArray &b = e.Bytes();
    // A fatal check, because the lines after it read fixed positions up to 542. The frame takes
    // the first and last byte and leaves 541 for the contents.
    ASSERT_EQ(b.size(), 543);
    EXPECT_EQ(b.at(0), '\x02');
    EXPECT_EQ(b.at(542), '\x03');
    EXPECT_EQ(b.mid(1, 541), QByteArray(541, ' '));
    // The IP phone fills with zero bytes first.
    EXPECT_EQ(CtiEventRecord('\0').Bytes().mid(1, 541), QByteArray(541, '\0'));
}

// Offsets count from the start byte of the record, which is at 0, so they can be used directly on
// Bytes().
struct FieldCase
{
    CtiField field;
    int offset;
    int width;
};

void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << "field " << int(c.field) << " at " << c.offset << ", " << c.width << " wide";
}

class CtiEventFields : public ::testing::TestWithParam<FieldCase>
{
};

// Each field lands at its offset, a value of exactly the width never runs into the next
// field, and a longer one is cut at the width.
TEST_P(CtiEventFields, ValueLandsAtItsOffsetAndStaysInsideItsWidth)
{
    const FieldCase c = GetParam();
    EXPECT_EQ(CtiFieldSpanOf(c.field).offset, c.offset);
    EXPECT_EQ(CtiFieldSpanOf(c.field).width, c.width);
    CtiEventRecord e;
    // Five characters more than fit, so that a missing cut would spill over. For the caller field
    // that is 25 digits for 20 bytes.
    const QString full(c.width + 5, QLatin1Char('7'));
    e.SetText(c.field, full);
    const QByteArray &b = e.Bytes();
    EXPECT_EQ(b.mid(c.offset, c.width), QByteArray(c.width, '7'));
    // The byte after a field is the blank start of the next one, except after the last: 462 + 80 =
    // 542, where the closing byte must survive.
    EXPECT_EQ(b.at(c.offset + c.width), c.offset + c.width == 542 ? '\x03' : ' ');
    // Counting over the whole record also catches digits that landed somewhere other than right
    // behind the field.
    EXPECT_EQ(b.count('7'), c.width);
    EXPECT_EQ(b.size(), 543);

    CtiEventRecord shortOne;
    shortOne.SetText(c.field, QStringLiteral("12"));
    EXPECT_EQ(shortOne.Bytes().mid(c.offset, c.width), QByteArray("12") + QByteArray(c.width - 2, ' '));
}

// The fields lie end to end: each offset plus its width is the next offset, as in 72 + 20 = 92.
// The one gap is byte 29, between str and starttime, which holds the log flag.
INSTANTIATE_TEST_SUITE_P(Offsets, CtiEventFields,
                         ::testing::Values(FieldCase{CtiField::str, 11, 18}, FieldCase{CtiField::starttime, 30, 21},
                                           FieldCase{CtiField::endtime, 51, 21}, FieldCase{CtiField::caller, 72, 20},
                                           FieldCase{CtiField::callee, 92, 20}, FieldCase{CtiField::calloid, 112, 10},
                                           FieldCase{CtiField::sendoid, 122, 10}, FieldCase{CtiField::statenum, 132, 10},
                                           FieldCase{CtiField::statedoc, 142, 80},
                                           FieldCase{CtiField::caller_sid, 222, 70},
                                           FieldCase{CtiField::callee_sid, 292, 70},
                                           FieldCase{CtiField::caller_channel, 362, 40},
                                           FieldCase{CtiField::callee_channel, 402, 40},
                                           FieldCase{CtiField::trunk_num, 442, 20},
                                           FieldCase{CtiField::recfile, 462, 80}),
                         [](const ::testing::TestParamInfo<FieldCase> &info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, so the first case is called "At11_18_wide". The offsets
                             // differ, which keeps the names unique.
                             return "At" + std::to_string(info.param.offset) + "_" + std::to_string(info.param.width)
                                    + "_wide";
                         });

TEST(CtiEventLayout, OneByteFieldsAndTime)
{
    CtiEventRecord e;
    e.SetLine('1');
    e.SetCommand('I');
    e.SetLogFlag('N');
    e.SetTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 59)));
    const QByteArray &b = e.Bytes();
    // Line and command are followed by month, day, hour and minute; the 59 seconds are dropped,
    // not rounded up. The literal is in two parts because the 1 would otherwise be read as another
    // digit of the \x02 escape.
    EXPECT_EQ(b.mid(0, 11), QByteArray("\x02" "1I03070905"));
    EXPECT_EQ(b.at(29), 'N');
}

TEST(CtiEventLayout, KoreanTextIsCp949AndCutOnAWholeCharacter)
{
    CtiEventRecord e;
    // 11 syllables are 22 bytes: the caller field of 20 bytes takes 10 of them.
    e.SetText(CtiField::caller, U("홍길동홍길동홍길동홍길"));
    // Comparing the bytes shows that the cut is made after conversion: in CP949 a syllable takes
    // two bytes, so counting characters instead would let all eleven through and overrun the
    // field.
    EXPECT_EQ(e.Bytes().mid(72, 20), ToCp949(U("홍길동홍길동홍길동홍")));
    EXPECT_EQ(e.Text(CtiField::caller), U("홍길동홍길동홍길동홍"));
    // An odd width: "가" + 9 syllables = 20 bytes into the 18-byte number field leaves 9
    // syllables (18 bytes); "a" + 9 syllables (19 bytes) leaves "a" + 8 and one blank.
    CtiEventRecord odd;
    // 0xAC00 is the syllable 가, two bytes in CP949. The single-byte letter in front shifts the
    // syllables to odd positions, so the end of the field falls in the middle of one.
    odd.SetText(CtiField::str, QStringLiteral("a") + QString(9, QChar(0xAC00)));
    EXPECT_EQ(odd.Bytes().mid(11, 18), QByteArray("a") + ToCp949(QString(8, QChar(0xAC00))) + " ");
    EXPECT_EQ(odd.Bytes().at(29), ' ');
}

TEST(CtiEventLayout, BytesFromTheWireRoundTrip)
{
    CtiEventRecord e;
    e.SetText(CtiField::str, QStringLiteral("01012345678"));
    e.SetText(CtiField::recfile, U("녹취.wav"));
    const CtiEventRecord back = CtiEventRecord::FromBytes(e.Bytes());
    EXPECT_EQ(back.Bytes(), e.Bytes());
    // Anything but 543 bytes is no event.
    EXPECT_EQ(CtiEventRecord::FromBytes(QByteArray(100, 'x')).Bytes(), CtiEventRecord().Bytes());
}

TEST(CtiEventTrace, NormalisingTrimsAndGivesUpTheLastByteOfEachField)
{
    CtiEventRecord e;
    // Two blanks and 19 digits are 21 characters, of which the field keeps 18: the blanks and 16
    // digits. Giving up the last byte leaves 15 digits after trimming.
    e.SetText(CtiField::str, QStringLiteral("  0101234567890123456")); // longer than 18
    e.SetText(CtiField::callee, QStringLiteral(" 201 "));
    e.SetText(CtiField::caller_channel, QStringLiteral(" sip/201-0001"));
    e.SetText(CtiField::statedoc, QString(40, QChar(0xAC00))); // 80 bytes exactly
    // The record is changed in place, so callers read the trimmed values from the same object
    // afterwards.
    TraceCallEvent(e);
    // The 18-byte field held "  01012345678901234"; its last byte goes, the rest is trimmed.
    EXPECT_EQ(e.Text(CtiField::str), QStringLiteral("010123456789012"));
    EXPECT_EQ(e.Text(CtiField::callee), QStringLiteral("201"));
    // A full double-byte field loses its whole last character, not half of it.
    EXPECT_EQ(e.Text(CtiField::statedoc), QString(39, QChar(0xAC00)));
    // The channels are left as they are.
    EXPECT_EQ(e.Text(CtiField::caller_channel), QStringLiteral(" sip/201-0001") + QString(27, QLatin1Char(' ')));
    EXPECT_EQ(e.Bytes().size(), 543);
    EXPECT_EQ(e.Bytes().at(542), '\x03');
}

struct ReformCase
{
    const char *what;
    const char *input;
    int autoform;
    const char *expected;
};

void PrintTo(const ReformCase &c, std::ostream *os)
{
    *os << c.what;
}

class ReformNumber : public ::testing::TestWithParam<ReformCase>
{
};

TEST_P(ReformNumber, AsTheOfficeShowsIt)
{
    const ReformCase c = GetParam();
    EXPECT_EQ(ReformPhoneNumber(QString::fromUtf8(c.input), c.autoform), QString::fromUtf8(c.expected)) << c.what;
}

// A withheld number is recognised anywhere in the text and becomes zeros, with a bracket or a
// hyphen depending on autoform. With layout off, other input is trimmed and cut to 19 bytes, so 23
// digits lose their last four. A short extension has nothing to lay out and stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, ReformNumber,
    ::testing::Values(ReformCase{"withheld, laid out", "anonymous", 1, "000)0000-0000"},
                      ReformCase{"withheld inside a longer id", "\"x\" <anonymous@host>", 1, "000)0000-0000"},
                      ReformCase{"withheld, layout off", "anonymous", 0, "000-0000-0000"},
                      ReformCase{"mobile", "01012345678", 1, "010)1234-5678"},
                      ReformCase{"layout off keeps the text, trimmed", " 0212345678 ", 0, "0212345678"},
                      ReformCase{"at most 19 bytes", "12345678901234567890123", 0, "1234567890123456789"},
                      ReformCase{"extension", "201", 1, "201"}),
    NameFromWhat());

TEST(NewCallRecordTest, StartsACleanCallWithAKeyOfItsOwn)
{
    QSet<QString> keys;
    CurrentCallRecord r;
    for (int i = 0; i < 200; ++i) {
        // The same record is used for every call, as leftovers of the one before must not reach
        // the next. DOC is filled again each time so that there is something to clear.
        r.DOC = QStringLiteral("left over");
        NewCallRecord(r, U("수신"));
        keys.insert(r.OID);
    }
    // Two hundred calls in the same second or two never share a key.
    EXPECT_EQ(keys.size(), 200);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}:\\d{6}:\\d{6}$")).match(r.OID).hasMatch()) << r.OID.toStdString();
    EXPECT_EQ(r.SUBAL, U("수신"));
    EXPECT_EQ(r.NAME, U("미확인"));
    EXPECT_EQ(r.LINE, QStringLiteral("1"));
    EXPECT_TRUE(r.GUBUN.isEmpty());
    EXPECT_TRUE(r.DOC.isEmpty());
    // A new call starts and ends at the same moment until it is updated, which fits its duration
    // of zero.
    EXPECT_EQ(r.CSTIME, r.CETIME);
    EXPECT_EQ(r.CSTIME.size(), 19);
    EXPECT_EQ(r.CTIMES, 0);
}

TEST(CtiTraceFiles, WrittenOnlyInDebugModePrivateAndCapped)
{
    TempProgramFolder folder;
    TDm dm;
    CtiEventRecord e;
    e.SetText(CtiField::str, QStringLiteral("01012345678"));
    TraceCallEvent(e);
    // The event is normalised with or without debug mode; what depends on the mode is the file, so
    // its absence is checked before the mode is turned on.
    EXPECT_FALSE(QFile::exists(CtiLogPath("cti_trace.txt")));

    Dm->UserSettings.IS_DEBUG_MODE = 1;
    TraceCallEvent(e);
    WriteCallFailureDump(e.Bytes());
    const QString path = CtiLogPath("cti_trace.txt");
    ASSERT_TRUE(path.startsWith(folder.Path() + "log/")) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("\r\nstr         : 01012345678\r\nstarttime   : "));
    // The dump follows the readable trace in the same file as raw bytes, so the separator is
    // directly followed by the record's opening byte.
    EXPECT_TRUE(text.contains("\r\n----------------------------\r\n\x02"));
    // The trace holds phone numbers, so other users must not be able to read it. The permissions
    // are masked to the bits that matter and have to come out as zero.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    // Past 5 MB the file starts again and one older copy stays.
    const QByteArray mb(1024 * 1024, 'x');
    // Six blocks of one megabyte pass the limit whatever the trace already holds, so the file has
    // to roll over at least once. Afterwards both the current file and the older copy must respect
    // the cap.
    for (int i = 0; i < 6; ++i)
        AppendLogText("cti_trace.txt", mb, false);
    EXPECT_LE(QFileInfo(path).size(), kCtiLogCap);
    EXPECT_TRUE(QFile::exists(path + ".1"));
    EXPECT_LE(QFileInfo(path + ".1").size(), kCtiLogCap);
}

} // namespace
