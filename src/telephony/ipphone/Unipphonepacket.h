#pragma once
// The IP phone's datagram: exactly 524 bytes of fixed-width, NUL-padded text fields in both
// directions, its vocabulary (command kinds, error words and their explanations, the state
// words of the phone's notices, the volume items) and the registration digest.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

enum class PhoneField {
    protocol,   // "Muc inter protocol"
    version,    // "001"
    COMMAND,
    SUBCOMMAND,
    REPLY,
    ERROR,
    sequence,   // decimal text without leading zeros
    DIAL,
    DISPLAY,
    CALLID,     // a call id, a nonce or the 16-byte registration digest (binary)
    SMSMESSAGE,
    SMSSENDNUM,
};

struct PhoneFieldSpan
{
    int offset;
    int width;
};
PhoneFieldSpan PhoneFieldSpanOf(PhoneField field);

inline constexpr char kPhoneProtocol[] = "Muc inter protocol";
inline constexpr char kPhoneProtocolOther[] = "StoneMate inter protocol";

class PhonePacket
{
public:
    static constexpr int kSize = 524;

    // A fresh packet: all zeros, then the protocol name and "001".
    PhonePacket();
    // The datagram as a packet when it is one: exactly kSize bytes whose text up to the first
    // NUL contains either protocol name.
    static std::optional<PhonePacket> FromDatagram(const QByteArray &datagram);
    static bool IsPhoneDatagram(const QByteArray &datagram);

    const QByteArray &Bytes() const { return bytes_; }
    // Every byte zero (an empty ring slot); not a valid packet any more.
    void Zero() { bytes_.fill('\0'); }

    // The value left-aligned, cut to the field's width, the rest of the field NUL.
    void SetRaw(PhoneField field, const QByteArray &value);
    // The text in CP949, cut on a whole character.
    void Set(PhoneField field, const QString &text);
    // The field up to its first NUL, never past its width.
    QByteArray Raw(PhoneField field) const;
    QString Text(PhoneField field) const;

    QString Command() const { return Text(PhoneField::COMMAND); }
    QString SubCommand() const { return Text(PhoneField::SUBCOMMAND); }
    QString Sequence() const { return Text(PhoneField::sequence); }
    // COMMAND, SUBCOMMAND and sequence number equal: the key of the rings.
    bool SameKey(const PhonePacket &other) const;

private:
    QByteArray bytes_;
};

// The kind numbers of the commands; every word not listed (GET_CFG and SET_CFG among them)
// is kind 0.
namespace PhoneKind {
inline constexpr int Other = 0, QueryAlive = 1, Register = 2, Unregister = 3, Unregisterd = 4, Invite = 5,
                     Ack = 6, Decline = 7, Bye = 8, Record = 9, Notify = 10, Message = 16, Ok = 17, Error = 18,
                     Timeout = 19, BcNotify = 20;
}
int ClassifyPhoneCommand(const QString &command);

// The explanation shown for an error word; `unauthorized` is the count of "Unauthorized"
// answers so far.
QString PhoneErrorText(const QString &word, int unauthorized);

// The state words of the phone's notices, spelled as the phone sends them.
const QStringList &PhoneNotifyStates();

// The seven volume items, always sent in this order.
inline constexpr std::array<const char *, 7> kPhoneVolumeItems = {
    "RINGTONE_VOL", "HANDSET_VOL", "HEADSET_VOL", "SPEAKER_VOL", "HANDSET_MIC_GAIN", "HEADSET_MIC_GAIN",
    "SPEAKER_MIC_GAIN"};

// The 16 raw bytes of MD5 over "ip:password:nonce". The text is formed in an 80-byte area, so
// one longer than 79 bytes is refused (nullopt) rather than cut.
inline constexpr int kPhoneDigestArea = 80;
std::optional<QByteArray> PhoneRegisterDigest(const QByteArray &ip, const QByteArray &password,
                                              const QByteArray &nonce);
