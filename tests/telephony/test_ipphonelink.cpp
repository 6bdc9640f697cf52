// The IP-phone link against a scripted phone on loopback: registration with the digest,
// resends on the fake clock, what the receiver drops, repeats and acknowledgements.
#include "core/text/Untext.h"
#include "PhoneLinkFixture.h"

#include <QCryptographicHash>
#include <QStandardItemModel>
#include <QUdpSocket>

namespace {

// Tests the link's packet exchange with a scripted phone: registering, repeating unanswered
// requests, and filtering and acknowledging what comes in. The packets travel over real loopback
// sockets while the resend times run on a fake clock, so the tests pause for the sockets and then
// move the clock by hand. The phone's behaviour is set through its fields before a request goes
// out, and the requests and acknowledgements it noted are compared afterwards.
class PhoneLinkTest : public ::testing::Test, public PhoneLinkFixture
{
protected:
    void SetUp() override
    {
        // The settings are shared by the whole program, so they go back to their defaults before
        // the link starts; otherwise an address or volume set by one test would reach the next.
        CurrentCtiSettings() = CtiSettings();
        StartPhoneLink();
    }
    void TearDown() override { StopPhoneLink(); }
};

TEST_F(PhoneLinkTest, RegistersWithTheDigestThenReadsTheVolumes)
{
    QStringList shown;
    QObject::connect(link.get(), &TPhoneLink::StatusShown,
                     [&](const QString &, const QString &text, const QColor &) { shown << text; });
    ASSERT_TRUE(Registered());
    const QList<PeerPacket> regs = peer->Requests("REGISTER");
    ASSERT_EQ(regs.size(), 2);
    // The first REGISTER is number 1 and the second, with the digest, number 2. Seven volume reads
    // follow as 3 to 9, which is why the last one below carries 9.
    EXPECT_TRUE(regs[0].packet.Raw(PhoneField::CALLID).isEmpty());
    EXPECT_EQ(regs[0].packet.Text(PhoneField::DIAL), "201");
    EXPECT_EQ(regs[0].packet.Sequence(), "1");
    EXPECT_EQ(regs[1].packet.Sequence(), "2");
    const QByteArray digest = QCryptographicHash::hash("127.0.0.10:s3cret:5c1d0a9e", QCryptographicHash::Md5);
    // The digest travels as 16 raw bytes, not as hex text, and zeros fill the other 84 of the
    // field's 100 bytes.
    EXPECT_EQ(regs[1].packet.Bytes().mid(264, 100).toHex(), (digest + QByteArray(84, '\0')).toHex());
    EXPECT_TRUE(link->Panel.registered);
    EXPECT_EQ(link->State.ownExtension, "201");
    EXPECT_TRUE(shown.contains(U("전화기 등록 완료")));
    QStringList items;
    for (const PeerPacket &p : peer->Requests("GET_CFG"))
        items << p.packet.SubCommand();
    EXPECT_EQ(items, QStringList({"RINGTONE_VOL", "HANDSET_VOL", "HEADSET_VOL", "SPEAKER_VOL", "HANDSET_MIC_GAIN",
                                  "HEADSET_MIC_GAIN", "SPEAKER_MIC_GAIN"}));
    EXPECT_EQ(peer->Requests("GET_CFG").last().packet.Sequence(), "9");
}

TEST_F(PhoneLinkTest, SixUnauthorizedAnswersGiveFiveRepeats)
{
    peer->requireDigest = false;
    peer->unauthorized = 6;
    ASSERT_TRUE(link->PhoneLinkUp());
    // The count follows the refusals, not the sends: the first request and five repeats make six
    // refusals, and the sixth is not followed by another request. The pause after this would let a
    // seventh show itself.
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->State.retryCount == 6; }));
    PhonePeer::Settle(100);
    EXPECT_EQ(peer->Requests("REGISTER").size(), 6);
    EXPECT_FALSE(link->Panel.registered);
    EXPECT_EQ(link->Panel.statusText, PhoneErrorText("Unauthorized", 6));
}

TEST_F(PhoneLinkTest, ChangedVolumesAreWrittenOnceThenReadAgain)
{
    CtiSettings &cti = CurrentCtiSettings();
    cti.voip_moimstone_vol_rington = 3;
    cti.voip_moimstone_mic_speaker = 6;
    // With this flag set, registering writes the seven values to the phone instead of reading
    // them, and the flag is then cleared. So the second registration reads, and the count of
    // writes stays at seven.
    link->VolumesChanged = true;
    ASSERT_TRUE(link->PhoneLinkUp());
    ExpectVolumesWritten("3", "6");
    EXPECT_FALSE(link->VolumesChanged);
    // The phone says the registration expired: the PC registers again and now reads.
    peer->Send(peer->Make("TIMEOUT", ""));
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return peer->Requests("GET_CFG").size() == 7; }));
    EXPECT_EQ(peer->Requests("SET_CFG").size(), 7);
}

// An address of 8 characters is refused and the peer's is long enough. The extension is judged by
// its digits, so "2-0" counts as two in spite of its three characters. Only the taken port leaves
// a status text.
TEST_F(PhoneLinkTest, LinkUpNeedsALongAddressAnExtensionAndAFreePort)
{
    struct Case
    {
        const char *what;
        QString ip;
        QString extension;
        bool portTaken;
        bool up;
        QString status;
    };
    const Case cases[] = {
        {"8-character address", "10.0.0.2", "201", false, false, QString()},
        {"two-digit extension", peer->Address(), "2-0", false, false, QString()},
        {"port in use", peer->Address(), "201", true, false, U("접속 실패 ( IP와 Port 번호를 다시 확인 )")},
        {"phone on loopback", peer->Address(), "201", false, true, QString()},
    };
    for (const Case &c : cases) {
        // Each case begins with the link down, so that an open socket or the text of the case
        // before cannot decide its result.
        link->PhoneLinkDown(true);
        CurrentCtiSettings().voip_moimstone_ip = c.ip;
        CurrentCtiSettings().cti_keyphoneno = c.extension;
        // Lives for one pass only, so the port is free again when the next case starts.
        QUdpSocket blocker;
        if (c.portTaken) {
            ASSERT_TRUE(blocker.bind(QHostAddress("127.0.0.1"), peer->Port()));
        }
        EXPECT_EQ(link->PhoneLinkUp(), c.up) << c.what;
        EXPECT_EQ(link->IsSenderOpen(), c.up) << c.what;
        EXPECT_EQ(link->Panel.statusText, c.status) << c.what;
    }
}

// Send times of a dial request (relative to the request) and of the registration that
// follows when the phone never answers, by how the phone answers.
struct ResendCase
{
    const char *what;
    PhonePeer::Answer answer;
    // Milliseconds after the dial, on the fake clock; the first entry is the request itself.
    QList<qint64> invites;
    QList<qint64> registers;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const ResendCase &c, std::ostream *os)
{
    *os << c.what;
}

// Takes only the parameter interface, because PhoneLinkTest already brings in the test base class
// and a second one would clash.
class PhoneLinkResend : public PhoneLinkTest, public ::testing::WithParamInterface<ResendCase>
{
};

TEST_P(PhoneLinkResend, ScheduleOnTheClock)
{
    const ResendCase &c = GetParam();
    ASSERT_TRUE(Registered());
    // A registration is then one REGISTER, so the list of times has one entry for each attempt.
    peer->requireDigest = false;
    peer->answers["INVITE"] = c.answer;
    peer->requests.clear();
    const qint64 t0 = clock->Elapsed();
    ASSERT_TRUE(link->PhoneDial("0212345678"));
    // The answer needs real time to cross the socket. If the clock moved first, even an answered
    // request would look unanswered and be sent again.
    PhonePeer::Settle(30);
    RunClock(5000);
    QList<qint64> invites, registers;
    for (const PeerPacket &p : peer->Requests("INVITE"))
        invites << p.atMs - t0;
    for (const PeerPacket &p : peer->Requests("REGISTER"))
        registers << p.atMs - t0;
    EXPECT_EQ(invites, c.invites);
    EXPECT_EQ(registers, c.registers);
    // Every resend is the request itself: the same sequence number.
    for (const PeerPacket &p : peer->Requests("INVITE"))
        EXPECT_EQ(p.packet.Bytes(), peer->Requests("INVITE").first().packet.Bytes());
}

// Without an answer the waits double: 500 ms, then 1000, then 2000, so the sends fall at 0, 500
// and 1500 and the registration at 3500. A late answer ends this after the first resend, and a
// second answer to the same request changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PhoneLinkResend,
    ::testing::Values(ResendCase{"answered", PhonePeer::Answer::Now, {0}, {}},
                      ResendCase{"late", PhonePeer::Answer::Late, {0, 500}, {}},
                      ResendCase{"twice", PhonePeer::Answer::Twice, {0}, {}},
                      ResendCase{"never", PhonePeer::Answer::Never, {0, 500, 1500}, {3500}}),
    NameFromWhat());

TEST_F(PhoneLinkTest, ARequestWhileAnotherWaitsIsSentAndGetsItsOwnSchedule)
{
    ASSERT_TRUE(Registered());
    peer->answers["INVITE"] = PhonePeer::Answer::Never;
    peer->requests.clear();
    const qint64 t0 = clock->Elapsed();
    ASSERT_TRUE(link->PhoneDial("0212345678"));
    PhonePeer::Settle(30);
    RunClock(1600); // two resends made: the count stands at 2
    ASSERT_EQ(link->State.resendCount, 2);
    peer->answers["INVITE"] = PhonePeer::Answer::Now;
    EXPECT_TRUE(link->PhoneHold());
    PhonePeer::Settle(30);
    // Runs on to 4600 ms after the dial, past the 3500 at which the unanswered dial alone would
    // have led to a new registration.
    RunClock(3000);
    const QList<PeerPacket> holds = peer->Requests("INVITE");
    ASSERT_EQ(holds.last().packet.SubCommand(), "HOLD");
    EXPECT_EQ(holds.last().atMs - t0, 1600);
    EXPECT_TRUE(peer->Requests("REGISTER").isEmpty());
}

TEST_F(PhoneLinkTest, ReceiverDropsWhatIsNotThePhones)
{
    ASSERT_TRUE(Registered());
    SpoofSender spoof;
    SpoofSender exchange(QStringLiteral("127.0.0.11"));
    SpoofSender farAway(QStringLiteral("127.0.9.11"));
    PhonePacket mute = peer->Make("NOTIFY", "UNMUTE");
    QByteArray stone = peer->Make("NOTIFY", "UNMUTE").Bytes();
    // Changes only the protocol name, padded with zeros to its 32 bytes, so all that follows stays
    // in place.
    stone.replace(0, 32, QByteArray("StoneMate inter protocol").leftJustified(32, '\0'));
    PhonePacket ext = peer->Make("BC_NOTIFY", "IDLE");
    ext.Set(PhoneField::DISPLAY, "105");
    peer->acks.clear();

    spoof.Send(mute, peer->Port());
    // One byte short and one byte long: only a packet of exactly 524 bytes is taken.
    peer->SendRaw(mute.Bytes().left(523));
    peer->SendRaw(mute.Bytes() + '\0');
    peer->Send(ext);          // from the phone itself
    farAway.Send(ext, peer->Port()); // outside the phone's network
    PhonePeer::Settle(100);
    EXPECT_TRUE(link->Panel.muted);
    EXPECT_TRUE(peer->acks.isEmpty());
    EXPECT_EQ(GetDigits(states->Row(0)[TPhoneStates::Ext]), "");

    // The same broadcast that was dropped from the phone itself and from the far address is
    // accepted from a neighbour in the phone's network.
    exchange.Send(ext, peer->Port());
    peer->SendRaw(stone);
    PhonePeer::WaitFor([this] { return !link->Panel.muted; });
    EXPECT_FALSE(link->Panel.muted);
    EXPECT_EQ(GetDigits(states->Row(0)[TPhoneStates::Ext]), "105");
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return peer->acks.size() == 1; }));
    // The answer to a StoneMate packet still names this side's protocol.
    EXPECT_EQ(peer->acks[0].packet.Text(PhoneField::protocol), "Muc inter protocol");
}

TEST_F(PhoneLinkTest, RepeatsAreHandledAndAcknowledgedOnce)
{
    ASSERT_TRUE(Registered());
    peer->acks.clear();
    const int counter = link->State.sequence;
    PhonePacket notice = peer->Make("NOTIFY", "THOLD", QString(), "call-0042");
    // A fixed number makes the second send an exact repeat, which the link must recognise, and
    // lets the test find the same number in the acknowledgement.
    notice.Set(PhoneField::sequence, "77");
    int handled = 0;
    QObject::connect(link.get(), &TPhoneLink::StatusShown, [&](const QString &title, const QString &, const QColor &) {
        handled += title == QLatin1String("THOLD");
    });
    peer->Send(notice);
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->Panel.tranLit; }));
    peer->Send(notice);
    PhonePeer::Settle(150);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(peer->acks.size(), 1);
    const PhonePacket &ack = peer->acks[0].packet;
    EXPECT_EQ(ack.Sequence(), "77");
    EXPECT_EQ(ack.Command(), "NOTIFY");
    EXPECT_EQ(ack.SubCommand(), "THOLD");
    EXPECT_EQ(ack.Text(PhoneField::CALLID), "call-0042");
    EXPECT_EQ(ack.Text(PhoneField::REPLY), "OK");
    // Acknowledgements carry the phone's number and use up none of the link's own.
    EXPECT_EQ(link->State.sequence, counter);
}

// The numbering does not start again at 1 with a new link; the first request after the link is up
// takes the next number.
TEST_F(PhoneLinkTest, SequenceGoesOnAcrossLinkDownAndUp)
{
    ASSERT_TRUE(Registered());
    const int before = link->State.sequence;
    link->PhoneLinkDown(true);
    peer->requests.clear();
    ASSERT_TRUE(link->PhoneLinkUp());
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return !peer->requests.isEmpty(); }));
    EXPECT_EQ(peer->requests.first().packet.Sequence(), QString::number(before + 1));
}

TEST_F(PhoneLinkTest, AnotherControllerTakesThePhone)
{
    ASSERT_TRUE(Registered());
    peer->Notify("UNREGISTERD");
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return !link->IsSenderOpen(); }));
    EXPECT_FALSE(link->IsListenerOpen());
    EXPECT_FALSE(link->Panel.registered);
    // With the sender closed a dial fails at once, and the panel shows the error text.
    EXPECT_FALSE(link->PhoneDial("0212345678"));
    EXPECT_EQ(link->Panel.statusTitle, U("오류"));
    EXPECT_EQ(link->Panel.statusText, "idudpClient->Active == false");
}

TEST_F(PhoneLinkTest, ARefusedDigestIsNeverCut)
{
    // A nonce of 90 characters is too long for the link to answer. It reports that and sends no
    // second REGISTER, so the phone never gets a shortened one.
    peer->nonce = QByteArray(90, 'n');
    ASSERT_TRUE(link->PhoneLinkUp());
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->Panel.statusText.contains(U("너무 깁니다")); }));
    PhonePeer::Settle(50);
    EXPECT_EQ(peer->Requests("REGISTER").size(), 1);
}

} // namespace
