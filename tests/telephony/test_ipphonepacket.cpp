// The IP phone's 524-byte packet: layout byte by byte, reading rules, vocabulary, the
// registration digest, and the reader under a million mutated datagrams.
#include "telephony/ipphone/Unipphonepacket.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// The layout as the wire fixes it, written out here on its own so a wrong offset in the
// unit cannot hide behind the same table.
struct Slot
{
    // Counted from the first byte of the packet, so the slots can be checked against raw offsets
    // such as the 264 used further down.
    int offset;
    int width;
};
// The slots run on without a gap from 36 to the end: 144 + 60 = 204, where the display slot
// starts, and 464 + 60 = 524, the packet length. Changing one width moves every slot after it.
const Slot kCommand{36, 20}, kSub{56, 20}, kReply{76, 20}, kError{96, 40}, kSeq{136, 8}, kDial{144, 60},
    kDisplay{204, 60}, kCallId{264, 100}, kSms{364, 100}, kSmsNum{464, 60};

// Builds the reference packet from zeros, the fixed header and the given values, without calling
// the unit under test. Bytes that no value covers stay zero, so a field written to the wrong place
// shows up in the comparison.
QByteArray Expected(const QList<QPair<Slot, QByteArray>> &fields)
{
    QByteArray b(524, '\0');
    b.replace(0, 18, "Muc inter protocol");
    b.replace(32, 3, "001");
    // Replaces exactly as many bytes as it writes. A 26-letter command in the 20-byte slot
    // replaces 20 bytes with 20, so the length stays 524 and later offsets do not move.
    for (const auto &[slot, value] : fields)
        b.replace(slot.offset, std::min<int>(value.size(), slot.width), value.left(slot.width));
    return b;
}

// Pairs the values handed to Set with the bytes they must give on the wire. The two lists differ
// where a value is longer than its field.
struct BuildCase
{
    const char *what;
    QList<QPair<PhoneField, QString>> set;
    QList<QPair<Slot, QByteArray>> wire;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in a failure instead
// of a dump of the struct.
void PrintTo(const BuildCase &c, std::ostream *os)
{
    *os << c.what;
}

class PhonePacketBuild : public ::testing::TestWithParam<BuildCase>
{
};

// Checks a packet in both directions: the built bytes against the reference, then the same bytes
// read back through FromDatagram. The hex form keeps zero bytes readable in a failure message.
TEST_P(PhonePacketBuild, BytesAtTheirOffsetsAndBackAgain)
{
    const BuildCase &c = GetParam();
    PhonePacket p;
    for (const auto &[field, value] : c.set)
        p.Set(field, value);
    const QByteArray want = Expected(c.wire);
    ASSERT_EQ(p.Bytes().size(), 524);
    EXPECT_EQ(p.Bytes().toHex(), want.toHex());
    const std::optional<PhonePacket> back = PhonePacket::FromDatagram(p.Bytes());
    ASSERT_TRUE(back);
    // The expected text is cut by characters while the field is cut by bytes. The two agree
    // because the values in the table are plain ASCII.
    for (const auto &[field, value] : c.set)
        EXPECT_EQ(back->Text(field), value.left(PhoneFieldSpanOf(field).width)) << int(field);
}

// A field that a row leaves out must be zero on the wire, so a row states the whole packet and not
// just the fields it names.
const BuildCase kBuilds[] = {
    {"empty", {}, {}},
    {"register",
     {{PhoneField::COMMAND, "REGISTER"}, {PhoneField::sequence, "1"}, {PhoneField::DIAL, "201"}},
     {{kCommand, "REGISTER"}, {kSeq, "1"}, {kDial, "201"}}},
    {"dial",
     {{PhoneField::COMMAND, "INVITE"}, {PhoneField::SUBCOMMAND, "SEND"}, {PhoneField::sequence, "12345678"},
      {PhoneField::DIAL, "01012345678"}, {PhoneField::SMSMESSAGE, "HEADSET"}},
     {{kCommand, "INVITE"}, {kSub, "SEND"}, {kSeq, "12345678"}, {kDial, "01012345678"}, {kSms, "HEADSET"}}},
    {"record",
     {{PhoneField::COMMAND, "RECORD"}, {PhoneField::SUBCOMMAND, "7536"}, {PhoneField::CALLID, "c-77"},
      {PhoneField::DIAL, "0212345678"}},
     {{kCommand, "RECORD"}, {kSub, "7536"}, {kCallId, "c-77"}, {kDial, "0212345678"}}},
    {"forward",
     {{PhoneField::COMMAND, "SET_CFG"}, {PhoneField::SUBCOMMAND, "CFA"}, {PhoneField::DISPLAY, "NO ANSWER"},
      {PhoneField::DIAL, "0101112222"}},
     {{kCommand, "SET_CFG"}, {kSub, "CFA"}, {kDisplay, "NO ANSWER"}, {kDial, "0101112222"}}},
    {"answer",
     {{PhoneField::COMMAND, "REGISTER"}, {PhoneField::REPLY, "ERROR"}, {PhoneField::ERROR, "Authentication Required"}},
     {{kCommand, "REGISTER"}, {kReply, "ERROR"}, {kError, "Authentication Required"}}},
    {"extension notice",
     {{PhoneField::COMMAND, "BC_NOTIFY"}, {PhoneField::SUBCOMMAND, "ALIVE"}, {PhoneField::SMSSENDNUM, "IDLE"},
      {PhoneField::SMSMESSAGE, "0311112222"}},
     {{kCommand, "BC_NOTIFY"}, {kSub, "ALIVE"}, {kSmsNum, "IDLE"}, {kSms, "0311112222"}}},
    // Too long for its field: cut at the width, the next field untouched.
    {"cut",
     {{PhoneField::COMMAND, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {PhoneField::sequence, "1234567890"}},
     {{kCommand, "ABCDEFGHIJKLMNOPQRST"}, {kSeq, "12345678"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, PhonePacketBuild, ::testing::ValuesIn(kBuilds), NameFromWhat());

TEST(PhonePacketRead, AcceptsOnlyWholePacketsOfEitherProtocol)
{
    PhonePacket p;
    p.Set(PhoneField::COMMAND, "NOTIFY");
    QByteArray other = p.Bytes();
    // Padding the name with NULs to 32 bytes overwrites the old name completely and keeps the
    // length at 524, so the name is the one thing that differs from the accepted packet.
    other.replace(0, 32, QByteArray("StoneMate inter protocol").leftJustified(32, '\0'));
    QByteArray foreign = p.Bytes();
    foreign.replace(0, 32, QByteArray("Other protocol").leftJustified(32, '\0'));
    QByteArray afterNul = p.Bytes();
    // The length 20 (1 + 1 + 18) must be given because the literal holds a NUL; without it the
    // array would end after "x". The row shows that the name counts at the start of the area and
    // not somewhere inside it.
    afterNul.replace(0, 32, QByteArray("x\0Muc inter protocol", 20).leftJustified(32, '\0'));
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"524", p.Bytes(), true},
        {"StoneMate", other, true},
        {"523", p.Bytes().left(523), false},
        {"525", p.Bytes() + '\0', false},
        {"foreign name", foreign, false},
        {"name after a NUL", afterNul, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhonePacket::FromDatagram(c.bytes).has_value(), c.accepted) << c.what;
}

TEST(PhonePacketRead, FieldWithoutNulIsTakenWholeAndNoFurther)
{
    // Fills two neighbouring fields, 264 to 363 and 364 to 463, with different letters and no
    // terminator. A read that ran past its width would bring an 's' into the call id.
    QByteArray b = PhonePacket().Bytes();
    b.replace(264, 100, QByteArray(100, 'k'));
    b.replace(364, 100, QByteArray(100, 's'));
    const PhonePacket p = *PhonePacket::FromDatagram(b);
    EXPECT_EQ(p.Raw(PhoneField::CALLID), QByteArray(100, 'k'));
    EXPECT_EQ(p.Raw(PhoneField::SMSMESSAGE), QByteArray(100, 's'));
}

TEST(PhonePacketWords, KindsOfCommands)
{
    // Words match whole and by case: "notify" and "REGISTERX" give 0, the kind of an unlisted
    // word. "UNREGISTER" and "UNREGISTERD" are separate words with kinds 3 and 4.
    const struct
    {
        const char *word;
        int kind;
    } cases[] = {{"QUERYALIVE", 1}, {"REGISTER", 2}, {"UNREGISTER", 3}, {"UNREGISTERD", 4}, {"INVITE", 5},
                 {"ACK", 6},        {"DECLINE", 7},  {"BYE", 8},         {"RECORD", 9},      {"NOTIFY", 10},
                 {"MESSAGE", 16},   {"OK", 17},      {"ERROR", 18},      {"TIMEOUT", 19},    {"BC_NOTIFY", 20},
                 {"GET_CFG", 0},    {"SET_CFG", 0},  {"notify", 0},      {"", 0},            {"REGISTERX", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyPhoneCommand(QString::fromLatin1(c.word)), c.kind) << c.word;
}

TEST(PhonePacketWords, ErrorExplanations)
{
    // The look-up minds case: "Not Found" has its own text, while "not found" gets the same
    // general text as the unlisted "Busy Here".
    const struct
    {
        const char *word;
        const char *text;
    } cases[] = {
        {"Not Found", "사용자 ID가 맞지 않는 경우"},
        {"Unauthorized", "Register(3) : Password가 맞지 않은 경우"},
        {"Authentication Required", "Register(3)시 암호화된 패스워드를 요구하는 응답 "},
        {"Check Password", "패스워드 확인시 잘못된 값이 전송 되었음"},
        {"Restrict Sending Call", "전화기에 발신잠금 설정 후, 통화 시도시 패스워드 요구"},
        {"not found", "적절하지 않는 명령또는 응답 오류"},
        {"Busy Here", "적절하지 않는 명령또는 응답 오류"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhoneErrorText(QString::fromLatin1(c.word), 3), QString::fromUtf8(c.text)) << c.word;
    // Pins the size of the list and two spellings in it, so that a tidied-up "MSGEROR" fails here.
    EXPECT_EQ(PhoneNotifyStates().size(), 36);
    EXPECT_TRUE(PhoneNotifyStates().contains("MSGEROR"));
    EXPECT_TRUE(PhoneNotifyStates().contains("UNREGISTERD"));
}

TEST(PhoneRegisterDigest, WorkedValuesAndTheAreaLimit)
{
    // md5sum of "192.168.0.20:s3cret:5c1d0a9e", computed once with the standard tool.
    EXPECT_EQ(PhoneRegisterDigest("192.168.0.20", "s3cret", "5c1d0a9e")->toHex(),
              QByteArray("0abf77fe239e466285c15f5c75095718"));
    // A digest that begins with a NUL byte: binary, never cut as text.
    const QByteArray zero = *PhoneRegisterDigest("192.168.0.20", "s3cret", "n00125");
    // The first byte is 00, so code that treated the digest as a C string would see it as empty.
    EXPECT_EQ(zero.toHex(), QByteArray("00227c2c10c81be348be60e7a4728385"));
    PhonePacket p;
    p.SetRaw(PhoneField::CALLID, zero);
    // An MD5 digest has 16 bytes, and 16 + 84 zeros make up the 100 bytes of the field. Comparing
    // the whole slot shows that the bytes behind the leading NUL were kept.
    EXPECT_EQ(p.Bytes().mid(264, 100), zero + QByteArray(84, '\0'));
    // 79 bytes of "ip:password:nonce" fit the 80-byte area; 80 are refused, not cut.
    const QByteArray ip = "192.168.0.20", pw = "pw";
    // The address, the password and two colons take 12 + 2 + 2 = 16 bytes, so a nonce of 63 bytes
    // gives 79 and one of 64 gives 80.
    EXPECT_TRUE(PhoneRegisterDigest(ip, pw, QByteArray(79 - 16, 'n')));
    EXPECT_FALSE(PhoneRegisterDigest(ip, pw, QByteArray(80 - 16, 'n')));
}

// The reader on a million datagrams made from valid packets by flipping, cutting and
// lengthening: no crash, every field read within its width, memory flat.
TEST(PhonePacketFuzz, MillionMutatedDatagrams)
{
    // The fixed seed gives the same datagrams on every run, so a failure can be repeated.
    QRandomGenerator rng(20261214);
    PhonePacket seed;
    seed.Set(PhoneField::COMMAND, "NOTIFY");
    seed.Set(PhoneField::SUBCOMMAND, "TALK");
    seed.Set(PhoneField::CALLID, "abc");
    const qint64 rssBefore = ProcessStatusKb("VmRSS");
    qint64 accepted = 0;
    for (int i = 0; i < 1000000; ++i) {
        QByteArray d = seed.Bytes();
        const int flips = int(rng.bounded(8));
        // Zero to seven writes, which may hit the same byte twice or draw the value already there.
        // They come before the length changes because an index up to 523 needs the full packet.
        for (int f = 0; f < flips; ++f)
            d[int(rng.bounded(524))] = char(rng.bounded(256));
        // Three draws in sixteen spoil the packet as a whole: cut to 0 to 523 bytes, lengthened to
        // 525 to 528, or filled with one byte, which also wipes the name. The other thirteen keep
        // the length.
        switch (rng.bounded(16)) {
        case 0: d.truncate(int(rng.bounded(524))); break;
        case 1: d.append(QByteArray(int(rng.bounded(4)) + 1, char(rng.bounded(256)))); break;
        case 2: d.fill(char(rng.bounded(256))); break;
        default: break;
        }
        const std::optional<PhonePacket> p = PhonePacket::FromDatagram(d);
        if (!p)
            continue;
        ++accepted;
        // Casts the numbers from 0 to SMSSENDNUM to fields, which relies on that being the last
        // enumerator and on there being no gaps. A field added after it would not be read here.
        for (int f = 0; f <= int(PhoneField::SMSSENDNUM); ++f) {
            const PhoneField field = PhoneField(f);
            ASSERT_LE(p->Raw(field).size(), PhoneFieldSpanOf(field).width);
            (void)p->Text(field);
        }
        (void)ClassifyPhoneCommand(p->Command());
    }
    // Without this floor, a reader that refused everything would pass, since the field checks run
    // on accepted packets alone.
    EXPECT_GT(accepted, 100000);
    const qint64 rssAfter = ProcessStatusKb("VmRSS");
    // The memory check is skipped where either reading is not positive. The limit is 20 * 1024 KB,
    // which is 20 MB over the whole loop.
    if (rssBefore > 0 && rssAfter > 0) {
        EXPECT_LT(rssAfter - rssBefore, 20 * 1024);
    }
}

} // namespace
