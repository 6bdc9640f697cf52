/*
 * Reads and writes the phone's 524-byte packets by named field and holds the word tables that go
 * with them. Reads and writes of a field find its place through one span table, so the layout is
 * fixed in a single spot. Text passes through CP949 on its way in and out, while binary values use
 * the raw pair of methods. A received datagram must pass the size and protocol check before it
 * becomes a packet.
 */
#include "telephony/ipphone/Unipphonepacket.h"

#include "core/text/Uncodec.h"
#include "core/text/Untext.h"

#include <QCryptographicHash>

namespace {

// The enumerator's value is the index here, so the rows must keep the order of PhoneField. Each
// offset is the previous offset plus its width: ERROR at 96 is 40 wide, so sequence starts at 136
// and DIAL at 136 + 8 = 144.
constexpr PhoneFieldSpan kSpans[] = {
    {0, 32},   // protocol
    {32, 4},   // version
    {36, 20},  // COMMAND
    {56, 20},  // SUBCOMMAND
    {76, 20},  // REPLY
    {96, 40},  // ERROR
    {136, 8},  // sequence
    {144, 60}, // DIAL
    {204, 60}, // DISPLAY
    {264, 100}, // CALLID
    {364, 100}, // SMSMESSAGE
    {464, 60}, // SMSSENDNUM
};
// The two literals repeat the last row and must change with it. The check covers the end only, so
// a new width further up means moving the later offsets by hand.
static_assert(464 + 60 == PhonePacket::kSize);

} // namespace

PhoneFieldSpan PhoneFieldSpanOf(PhoneField field)
{
    return kSpans[static_cast<int>(field)];
}

PhonePacket::PhonePacket() : bytes_(kSize, '\0')
{
    SetRaw(PhoneField::protocol, QByteArray(kPhoneProtocol));
    SetRaw(PhoneField::version, QByteArrayLiteral("001"));
}

bool PhonePacket::IsPhoneDatagram(const QByteArray &datagram)
{
    if (datagram.size() != kSize)
        return false;
    // Only text before the first NUL counts, so a protocol name inside a later field does not
    // qualify a datagram. Without any NUL the whole datagram is searched.
    const int nul = datagram.indexOf('\0');
    const QByteArray head = nul < 0 ? datagram : datagram.left(nul);
    return head.contains(kPhoneProtocol) || head.contains(kPhoneProtocolOther);
}

std::optional<PhonePacket> PhonePacket::FromDatagram(const QByteArray &datagram)
{
    if (!IsPhoneDatagram(datagram))
        return std::nullopt;
    PhonePacket p;
    p.bytes_ = datagram;
    return p;
}

void PhonePacket::SetRaw(PhoneField field, const QByteArray &value)
{
    const PhoneFieldSpan s = PhoneFieldSpanOf(field);
    char *d = bytes_.data() + s.offset;
    // Clearing the full width first keeps the tail of a longer old value out: "BYE" over
    // "REGISTER" would otherwise read "BYEISTER". A value that fills the width is stored with no
    // NUL after it.
    std::fill(d, d + s.width, '\0');
    std::copy_n(value.constData(), std::min<qsizetype>(value.size(), s.width), d);
}

void PhonePacket::Set(PhoneField field, const QString &text)
{
    // The cut on a whole character comes before SetRaw, whose own cut counts bytes and could split
    // a two-byte character. In the 60 bytes of DISPLAY, one digit followed by Korean text leaves
    // room for 29 Korean characters, 59 bytes.
    SetRaw(field, CutCp949Bytes(ToCp949(text), PhoneFieldSpanOf(field).width));
}

QByteArray PhonePacket::Raw(PhoneField field) const
{
    const PhoneFieldSpan s = PhoneFieldSpanOf(field);
    const char *d = bytes_.constData() + s.offset;
    int n = 0;
    // The width test comes first because a full field has no NUL and the scan would run into the
    // next one. A binary value with a zero byte reads back only up to that byte.
    while (n < s.width && d[n] != '\0')
        ++n;
    return QByteArray(d, n);
}

QString PhonePacket::Text(PhoneField field) const
{
    return FromCp949(Raw(field));
}

bool PhonePacket::SameKey(const PhonePacket &other) const
{
    // Raw stops at the NUL, so bytes behind it do not affect the match. Two zeroed packets match
    // each other.
    return Raw(PhoneField::COMMAND) == other.Raw(PhoneField::COMMAND)
           && Raw(PhoneField::SUBCOMMAND) == other.Raw(PhoneField::SUBCOMMAND)
           && Raw(PhoneField::sequence) == other.Raw(PhoneField::sequence);
}

int ClassifyPhoneCommand(const QString &command)
{
    static const struct
    {
        const char *word;
        int kind;
    } kinds[] = {{"QUERYALIVE", PhoneKind::QueryAlive}, {"REGISTER", PhoneKind::Register},
                 {"UNREGISTER", PhoneKind::Unregister}, {"UNREGISTERD", PhoneKind::Unregisterd},
                 {"INVITE", PhoneKind::Invite},         {"ACK", PhoneKind::Ack},
                 {"DECLINE", PhoneKind::Decline},       {"BYE", PhoneKind::Bye},
                 {"RECORD", PhoneKind::Record},         {"NOTIFY", PhoneKind::Notify},
                 {"MESSAGE", PhoneKind::Message},       {"OK", PhoneKind::Ok},
                 {"ERROR", PhoneKind::Error},           {"TIMEOUT", PhoneKind::Timeout},
                 {"BC_NOTIFY", PhoneKind::BcNotify}};
    // The whole word must match, case included, so "UNREGISTER" is not taken for "REGISTER".
    for (const auto &k : kinds)
        if (command == QLatin1String(k.word))
            return k.kind;
    return PhoneKind::Other;
}

QString PhoneErrorText(const QString &word, int unauthorized)
{
    if (word == QLatin1String("Not Found"))
        return U("사용자 ID가 맞지 않는 경우");
    if (word == QLatin1String("Unauthorized"))
        return U("Register(%1) : Password가 맞지 않은 경우").arg(unauthorized);
    if (word == QLatin1String("Bad Request"))
        return U("잘못된 명령어 또는 Sub Command");
    if (word == QLatin1String("Not Acceptable"))
        return U("수신중인 전화가 없는데 Ack전송등 허용되지 않는 명령");
    if (word == QLatin1String("Call Does Not Exist"))
        return U("존재하지 않는 호에 대한 명령에 대한 응답");
    if (word == QLatin1String("Authentication Required"))
        return U("Register(%1)시 암호화된 패스워드를 요구하는 응답 ").arg(unauthorized);
    if (word == QLatin1String("Restrict Sending Call"))
        return U("전화기에 발신잠금 설정 후, 통화 시도시 패스워드 요구");
    if (word == QLatin1String("Check Password"))
        return U("패스워드 확인시 잘못된 값이 전송 되었음");
    // Reached for an unknown or empty word, so the user sees some explanation in each case.
    return U("적절하지 않는 명령또는 응답 오류");
}

const QStringList &PhoneNotifyStates()
{
    static const QStringList words = {
        "CALLREG",    "CALLUNREG",  "UNREGISTERD", "SMSREG",     "SMSUNREG",     "ONHOOK",       "OFFHOOK",
        "DND",        "CFA",        "CFA_SET",     "BUSY",       "IDLE",         "DIALING",      "RINGING",
        "TALK",       "EARLYMEDIA", "LHOLD",       "RHOLD",      "THOLD",        "MUTE",         "UNMUTE",
        "3WAY",       "DISCONNECT", "RECEIVE",     "2NDRECEIVE", "MWI",          "MSGOK",        "MSGEROR",
        "RECEIVE_CALL", "CALL_WAITING", "RECORD_ABORT", "SYSBOOTUP", "SYSREBOOT", "WMI",         "RESTRICTDIAL",
        "AUTO_ANSWER"};
    return words;
}

std::optional<QByteArray> PhoneRegisterDigest(const QByteArray &ip, const QByteArray &password,
                                              const QByteArray &nonce)
{
    const QByteArray text = ip + ':' + password + ':' + nonce;
    // Both colons count towards the 79 bytes: with an address of 12 bytes and a nonce of 32, the
    // password may have at most 79 - 12 - 32 - 2 = 33.
    if (text.size() > kPhoneDigestArea - 1)
        return std::nullopt;
    return QCryptographicHash::hash(text, QCryptographicHash::Md5);
}
