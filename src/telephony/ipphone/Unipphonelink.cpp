/*
 * Drives an IP phone over UDP with fixed-size packets: one socket listens for what the phone
 * sends, a second one sends requests and replies. PhoneLinkUp opens both and registers. Requests
 * then go out through SendPhoneCommand, which numbers them, keeps them in a ring of sent packets
 * and starts the resend timer. Incoming data passes HandleDatagram, which filters by sender and
 * kind, then HandlePhonePacket, which drops repeats, acknowledges what is not an answer and acts
 * by kind. State and Panel hold the shared picture, and signals announce its changes.
 */
#include "core/text/Untext.h"
#include "telephony/ipphone/Unipphonelink.h"

#include "core/data/Undm.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ipphone/Unphonestates.h"
#include "telephony/settings/Unctisettings.h"

#include <QNetworkDatagram>
#include <QStandardItemModel>
#include <QUdpSocket>

namespace {

// Not owned here. The link clears it in its own destructor, so PhoneLink() gives null before
// SetPhoneLink and after the link is gone.
TPhoneLink *g_link = nullptr;

bool SameHost(const QHostAddress &from, const QString &address)
{
    const QHostAddress want(address);
    return !want.isNull() && from.isEqual(want, QHostAddress::TolerantConversion);
}

// Gives 0 for anything that is not a usable port, so callers test for 0 alone: an empty text, 0
// and 70000 all become 0, while spaces around a good number are ignored.
int PortOf(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : 0;
}

// The packet log mtUTP: the discovered IP phones and the last packet of each.
QStandardItemModel *NewPacketLogModel(QObject *owner)
{
    // AddDiscoveredPhone fills these columns by position, so a column added or moved here has to
    // change there too.
    auto *model = new QStandardItemModel(0, 12, owner);
    const char *titles[] = {"No", "IP", "PORT", "COMMAND", "SUB-COMMAND", "REPLY", "ERROR",
                            "DIAL", "DISPLAY", "CALLID", "SMS-MESSAGE", "SMS 송신자 번호"};
    for (int i = 0; i < 12; ++i)
        model->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(titles[i]));
    return model;
}

} // namespace

TPhoneLink *PhoneLink()
{
    return g_link;
}

void SetPhoneLink(TPhoneLink *link)
{
    g_link = link;
}

// The timers come from the clock passed in, so one object supplies both the time and the timeouts.
// The constructor itself starts none of them.
TPhoneLink::TPhoneLink(std::shared_ptr<PhoneClock> clock, QObject *parent)
    : QObject(parent), clock_(std::move(clock))
{
    timeSend_ = clock_->MakeTimer(kResendMs[0]);
    timeSend_->onTimeout = [this] { timeSendTimer(); };
    timeReregist_ = clock_->MakeTimer(kReregistMs);
    timeReregist_->onTimeout = [this] { timeReregistTimer(); };
    timeAutorecording_ = clock_->MakeTimer(2000);
    timeAutorecording_->onTimeout = [this] { timeAutorecordingTimer(); };
    Discovered = NewPacketLogModel(this);
    // FindInRing takes a slot whose first byte is zero as unused, so the slots are zeroed before
    // the first lookup.
    for (PhonePacket &p : State.sentRing)
        p.Zero();
    for (PhonePacket &p : State.receivedRing)
        p.Zero();
}

TPhoneLink::~TPhoneLink()
{
    // Another link may have been published in the meantime, and its entry must stay.
    if (g_link == this)
        g_link = nullptr;
}

QDateTime TPhoneLink::Now() const
{
    return clock_->Now();
}

// ---------------------------------------------------------------- status

void TPhoneLink::SetPanel(const std::function<void(PhonePanelState &)> &change)
{
    // Whatever one callback changes reaches the listeners as a single PanelChanged.
    change(Panel);
    emit PanelChanged();
}

// The status is kept in Panel as well as announced, so a window opened later can still read the
// last one. Events is optional; the signals are sent either way.
void TPhoneLink::ShowPhoneStatus(const QString &title, const QString &text, const QColor &colour)
{
    Panel.statusTitle = title;
    Panel.statusText = text;
    Panel.statusColour = colour;
    if (Events)
        Events->ShowSubState(title, text, colour);
    emit StatusShown(title, text, colour);
    emit PanelChanged();
}

void TPhoneLink::ShowPhoneState(const QString &text, const QColor &colour)
{
    ShowPhoneStatus(QString(), text, colour);
}

void TPhoneLink::ClearPhoneStatus(bool emptyTable)
{
    ShowPhoneStatus(QString(), QString());
    if (emptyTable && Discovered)
        Discovered->removeRows(0, Discovered->rowCount());
}

void TPhoneLink::ShowPhoneError(const QString &title, const QString &errorWord)
{
    ShowPhoneStatus(title, PhoneErrorText(errorWord, State.retryCount), Qt::yellow);
}

// ---------------------------------------------------------------- link up and down

bool TPhoneLink::ConnectPhone()
{
    // Reloaded before anything is read from them, so this connect works with the stored address,
    // port and password.
    if (Dm)
        ::LoadCtiSettings(Dm->CtiSettings);
    const QString mode = CurrentCtiSettings().voip_moimstone_earpiece_mode;
    SetPanel([&](PhonePanelState &p) { p.earpieceMode = mode.startsWith(QLatin1Char('E')) ? 3 : 0; });
    // The teardown has to come first: OpenPhoneSender returns at once while a sender is open and
    // would keep the old target.
    PhoneLinkDown(true);
    return PhoneLinkUp();
}

// Opens the listener before the sender and registers last, so the phone's answer finds the
// listener already bound. An address or extension that is too short returns false without a
// message; the failures after that check write a status.
bool TPhoneLink::PhoneLinkUp()
{
    const CtiSettings &cti = CurrentCtiSettings();
    State.phoneAddress = CutToBytes(cti.voip_moimstone_ip.trimmed(), 39);
    State.ownExtension = CutToBytes(GetDigits(cti.cti_keyphoneno), 19);
    if (State.phoneAddress.size() <= 9 || State.ownExtension.size() <= 2)
        return false;
    if (QHostAddress(State.phoneAddress).protocol() != QAbstractSocket::IPv4Protocol) {
        ShowPhoneStatus(U("확인"), U("접속 실패 ( IP와 Port 번호를 다시 확인 )"));
        return false;
    }
    if (!OpenPhoneListener(cti.voip_moimstone_port))
        return false;
    if (!OpenPhoneSender(State.phoneAddress, cti.voip_moimstone_port, false))
        return false;
    PhoneRegister();
    return true;
}

// Uses deleteLater instead of delete, which allows a call from inside a readyRead handler of the
// very socket being closed. The null pointers are what ends the read loops in those handlers.
void TPhoneLink::CloseSockets()
{
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }
    if (sender_) {
        sender_->close();
        sender_->deleteLater();
        sender_ = nullptr;
    }
    senderOpen_ = false;
    senderBroadcast_ = false;
}

// Takes the link back to its unconnected state and can be called when nothing is open.
// ConnectPhone runs it before each new attempt.
void TPhoneLink::PhoneLinkDown(bool resetRecordButtons)
{
    ClearPhoneStatus(true);
    ResetPhonePacket(0);
    timeSend_->Stop();
    CloseSockets();
    listenerPort_ = 0;
    State.registered = 0;
    State.retryCount = 0;
    State.rtpPorts = {0, 0};
    State.protocolName = QString::fromLatin1(kPhoneProtocol);
    State.phoneState.clear();
    if (States)
        States->StopDisconnectTimer();
    SetPanel([](PhonePanelState &p) { p.registered = false; });
    if (resetRecordButtons)
        ResetRecordButtons();
}

bool TPhoneLink::OpenPhoneListener(const QString &portText)
{
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }
    const int port = PortOf(portText);
    auto *socket = new QUdpSocket(this);
    // DontShareAddress makes the bind fail when another program already holds the port, rather
    // than letting the two compete for the phone's packets. Nothing is connected to the socket
    // yet, so a plain delete is enough on failure.
    if (port == 0 || !socket->bind(ListenAddress, quint16(port), QUdpSocket::DontShareAddress)) {
        delete socket;
        listenerPort_ = 0;
        ShowPhoneStatus(U("확인"), U("접속 실패 ( IP와 Port 번호를 다시 확인 )"));
        return false;
    }
    listener_ = socket;
    listenerPort_ = quint16(port);
    connect(listener_, &QUdpSocket::readyRead, this, [this] {
        // One readyRead can stand for several datagrams, so the queue is read until it is empty.
        // The pointer is tested in each round because handling a packet may close the listener.
        while (listener_ && listener_->hasPendingDatagrams()) {
            // One byte more than a packet: anything longer is cut, still the wrong length,
            // and dropped, so a big datagram never takes memory.
            const QNetworkDatagram d = listener_->receiveDatagram(PhonePacket::kSize + 1);
            HandleDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
        }
    });
    return true;
}

// A sender that is already open keeps its old target and the arguments are ignored;
// ReopenPhoneSender is the way to change target or mode. The broadcast flag also affects
// receiving: while it is set, HandleDatagram lets through only search answers, apart from
// extension notices.
bool TPhoneLink::OpenPhoneSender(const QString &address, const QString &portText, bool broadcast)
{
    if (senderOpen_)
        return true;
    QString host = address;
    // A typed broadcast address of at least nine characters wins over the one derived from the
    // phone's address. With discovery off, the address is used as given even in broadcast mode.
    if (broadcast && State.discovery)
        host = State.typedBroadcast.size() >= 9 ? State.typedBroadcast : MakeBroadcastAddress(address);
    const int port = PortOf(portText);
    if (!sender_)
        sender_ = new QUdpSocket(this);
    const QHostAddress bindTo = ListenAddress == QHostAddress::AnyIPv4 ? QHostAddress(QHostAddress::AnyIPv4)
                                                                       : ListenAddress;
    // Binding to port 0 lets the system pick a free local port and leaves the configured one to
    // the listener.
    if (port == 0 || QHostAddress(host).isNull() || !sender_->bind(bindTo, 0)) {
        sender_->deleteLater();
        sender_ = nullptr;
        ShowPhoneStatus(U("확인"), U("접속 실패 ( IP와 Port 번호를 다시 확인 )"));
        return false;
    }
    // The phone answers to the listener, never to this socket: what arrives here is read
    // and thrown away so it cannot pile up.
    connect(sender_, &QUdpSocket::readyRead, this, [this] {
        while (sender_ && sender_->hasPendingDatagrams())
            sender_->receiveDatagram(0);
    });
    senderHost_ = host;
    senderPort_ = quint16(port);
    senderBroadcast_ = broadcast;
    senderOpen_ = true;
    return true;
}

bool TPhoneLink::ReopenPhoneSender(const QString &address, const QString &portText, bool broadcast)
{
    if (sender_) {
        sender_->close();
        sender_->deleteLater();
        sender_ = nullptr;
    }
    senderOpen_ = false;
    return OpenPhoneSender(address, portText, broadcast);
}

QString TPhoneLink::MakeBroadcastAddress(const QString &address)
{
    const int dot = address.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return address.left(41);
    return (address.left(dot) + QStringLiteral(".255")).left(41);
}

bool TPhoneLink::IsListenerOpen() const
{
    return listener_ != nullptr;
}

bool TPhoneLink::IsSenderOpen() const
{
    return senderOpen_;
}

quint16 TPhoneLink::ListenerPort() const
{
    return listenerPort_;
}

bool TPhoneLink::InPhoneSubnet(const QHostAddress &from) const
{
    const QHostAddress phone(State.phoneAddress);
    if (phone.isNull())
        return false;
    QString mask = CurrentCtiSettings().voip_moimstone_sm.trimmed();
    // An empty or unreadable mask falls back to a 24-bit network.
    if (QHostAddress(mask).protocol() != QAbstractSocket::IPv4Protocol)
        mask = QStringLiteral("255.255.255.0");
    const auto subnet = QHostAddress::parseSubnet(phone.toString() + QLatin1Char('/') + mask);
    // parseSubnet reports a mask it cannot use, such as one with gaps in its bits, by a negative
    // length.
    if (subnet.second < 0)
        return false;
    return QHostAddress(from.toIPv4Address()).isInSubnet(subnet);
}

// ---------------------------------------------------------------- sending

void TPhoneLink::SendTo(const PhonePacket &packet, const QString &host)
{
    // Does nothing without an open sender. SendPhoneCommand and PhoneRegister test senderOpen_
    // themselves so that they can report it.
    if (!sender_ || !senderOpen_)
        return;
    // A failed send still counts as sent: the resend schedule tries again.
    sender_->writeDatagram(packet.Bytes(), QHostAddress(host), senderPort_);
}

// 0 clears the whole exchange, 1 and 2 the current packet of one direction, 3 and 4 the first slot
// of one ring. State.sequence survives all of them, so requests go on counting after a reconnect.
void TPhoneLink::ResetPhonePacket(int which)
{
    switch (which) {
    case 0:
        State.send = PhonePacket();
        State.receive = PhonePacket();
        // Every slot, not only the first: a phone that restarted counts its sequence
        // numbers from 1 again, and stale entries would swallow its new notices.
        for (PhonePacket &p : State.sentRing)
            p.Zero();
        for (PhonePacket &p : State.receivedRing)
            p.Zero();
        State.sentIndex = State.receivedIndex = 0;
        State.retryCount = 0;
        State.discoveryCount = 0;
        State.resendCount = 0;
        // Nothing waits for an answer any more, so a resend timeout that still fires has nothing
        // to do.
        lastAnswered_ = true;
        break;
    case 1:
        State.send = PhonePacket();
        break;
    case 2:
        State.receive = PhonePacket();
        break;
    case 3:
        State.sentRing[0].Zero();
        break;
    case 4:
        State.receivedRing[0].Zero();
        break;
    default:
        break;
    }
}

// The index moves before the write, so sentIndex names the newest request; timeSendTimer and
// IsLastPacketAnswered depend on that. After kPhoneRing more requests a slot is overwritten, and a
// late answer to its old packet is no longer recognised.
void TPhoneLink::StoreSentPacket()
{
    State.sentIndex = (State.sentIndex + 1) % kPhoneRing;
    State.sentRing[State.sentIndex] = State.send;
}

void TPhoneLink::StoreReceivedPacket()
{
    State.receivedIndex = (State.receivedIndex + 1) % kPhoneRing;
    State.receivedRing[State.receivedIndex] = State.receive;
}

// Gives the slot holding a packet with the same key, or -1. Zeroed slots are skipped before the
// comparison, so an empty one cannot match.
static int FindInRing(const std::array<PhonePacket, kPhoneRing> &ring, const PhonePacket &p)
{
    for (int i = 0; i < kPhoneRing; ++i)
        if (ring[i].Bytes().at(0) != '\0' && ring[i].SameKey(p))
            return i;
    return -1;
}

// Looks the received packet up among the sent ones. A hit means it answers a request of this side,
// -1 means the phone began the exchange.
int TPhoneLink::FindSentPacket() const
{
    return FindInRing(State.sentRing, State.receive);
}

int TPhoneLink::FindReceivedPacket() const
{
    return FindInRing(State.receivedRing, State.receive);
}

// True means the request was handed to the socket, not that the phone got or accepted it; the
// answer comes later through HandlePhonePacket. Empty optional texts leave their fields unset. The
// request becomes the newest one, the only one the resend timer looks at.
bool TPhoneLink::SendPhoneCommand(const QString &command, const QString &subCommand, const QString &callId,
                                  const QString &display, const QString &dial)
{
    if (!senderOpen_) {
        ShowPhoneStatus(U("오류"), QStringLiteral("idudpClient->Active == false"));
        return false;
    }
    // Every request starts its own resend schedule; none is dropped for an earlier one that
    // is still waiting for its answer.
    State.resendCount = 0;
    timeSend_->SetInterval(kResendMs[0]);
    PhonePacket p;
    p.Set(PhoneField::COMMAND, command);
    p.Set(PhoneField::SUBCOMMAND, subCommand);
    if (!callId.isEmpty())
        p.Set(PhoneField::CALLID, callId);
    if (!dial.isEmpty())
        p.Set(PhoneField::DIAL, dial);
    if (!display.isEmpty())
        p.Set(PhoneField::DISPLAY, display);
    // PhoneDial uses the SEND sub-command, and its packet also tells the phone which earpiece to
    // use; mode 3 is the headset.
    if (subCommand == QLatin1String("SEND"))
        p.Set(PhoneField::SMSMESSAGE, Panel.earpieceMode == 3 ? QStringLiteral("HEADSET") : QStringLiteral("HANDSET"));
    // Counted up for each new request but not for a resend, so a late answer to the first copy
    // still matches.
    p.Set(PhoneField::sequence, QString::number(++State.sequence));
    State.send = p;
    SendTo(p, senderHost_);
    timeSend_->Start();
    StoreSentPacket();
    lastAnswered_ = false;
    return true;
}

// Registration takes two rounds. The first packet carries no proof of the password; when the phone
// answers Authentication Required with a nonce in CALLID, HandleRegisterAnswer calls this again
// with that nonce, and the digest goes back in the same field.
bool TPhoneLink::PhoneRegister(const std::optional<QByteArray> &nonce)
{
    if (!senderOpen_) {
        ShowPhoneStatus(U("오류"), QStringLiteral("idudpClient->Active == false"));
        return false;
    }
    PhonePacket p;
    if (nonce) {
        const std::optional<QByteArray> digest =
            PhoneRegisterDigest(ToCp949(State.phoneAddress), ToCp949(CurrentCtiSettings().voip_moimstone_password), *nonce);
        if (!digest) {
            ShowPhoneStatus(U("ERROR"), U("전화기 등록 실패 : IP, 암호와 인증값이 너무 깁니다"), Qt::yellow);
            // Pinned so that the general error texts shown later for the same packet do not
            // replace this reason. HandlePhonePacket lifts the pin with the next packet.
            statusPinned_ = true;
            return false;
        }
        p.SetRaw(PhoneField::CALLID, *digest);
    }
    // A search may have left the target on a broadcast address, but registration concerns the one
    // phone.
    senderHost_ = State.phoneAddress;
    p.Set(PhoneField::DIAL, State.ownExtension);
    p.Set(PhoneField::sequence, QString::number(++State.sequence));
    p.Set(PhoneField::COMMAND, QStringLiteral("REGISTER"));
    State.send = p;
    SendTo(p, senderHost_);
    StoreSentPacket();
    lastAnswered_ = false;
    return true;
}

// Echoes the identifying fields as raw bytes, so the phone gets them back exactly and no text
// decoding can alter them. The reply goes to phoneAddress, not to senderHost_, and stays out of
// the sent ring: it expects no answer and must not become the newest request.
void TPhoneLink::ReplyToPhone(const QString &word)
{
    if (!listener_)
        return;
    PhonePacket p;
    p.SetRaw(PhoneField::COMMAND, State.receive.Raw(PhoneField::COMMAND));
    p.SetRaw(PhoneField::SUBCOMMAND, State.receive.Raw(PhoneField::SUBCOMMAND));
    p.SetRaw(PhoneField::sequence, State.receive.Raw(PhoneField::sequence));
    p.SetRaw(PhoneField::CALLID, State.receive.Raw(PhoneField::CALLID));
    p.Set(PhoneField::REPLY, word);
    State.send = p;
    SendTo(p, State.phoneAddress);
}

// A newest slot without a sequence number means nothing was sent since the last reset, which
// counts as answered.
bool TPhoneLink::IsLastPacketAnswered() const
{
    const PhonePacket &newest = State.sentRing[State.sentIndex];
    return newest.Raw(PhoneField::sequence).isEmpty() || lastAnswered_;
}

// The stored copy goes out unchanged and gets no second ring entry. The waiting time is the one
// the caller has set on the timer before.
void TPhoneLink::ResendLastPacket()
{
    if (!senderOpen_)
        return;
    SendTo(State.sentRing[State.sentIndex], senderHost_);
    timeSend_->Start();
}

// An unanswered request is repeated once kResendMs[0] has passed and again after kResendMs[1].
// When kResendMs[2] passes too, the link registers anew instead of repeating a third time. Kinds
// other than register, unregister and invite are not repeated.
void TPhoneLink::timeSendTimer()
{
    // Stopped at once so that it fires a single time; ResendLastPacket starts it again when
    // another try is due.
    timeSend_->Stop();
    const PhonePacket &newest = State.sentRing[State.sentIndex];
    const int kind = ClassifyPhoneCommand(newest.Command());
    if (kind != PhoneKind::Register && kind != PhoneKind::Unregister && kind != PhoneKind::Invite)
        return;
    if (IsLastPacketAnswered())
        return;
    if (State.resendCount >= 2) {
        State.resendCount = 0;
        timeSend_->SetInterval(kResendMs[0]);
        PhoneRegister();
        return;
    }
    ++State.resendCount;
    timeSend_->SetInterval(kResendMs[State.resendCount]);
    const QString command = newest.Command();
    ResendLastPacket();
    ShowPhoneStatus(command, QString::number(State.resendCount));
}

// HandleDatagram stops this timer on each arrival, so it runs out only after real silence.
void TPhoneLink::timeReregistTimer()
{
    timeReregist_->Stop();
    // The phone said it rings and then fell silent for the whole watchdog time.
    if (State.phoneState == QLatin1String("RECEIVE"))
        PhoneRegister();
}

// Does less than PhoneLinkDown: the RTP ports, the protocol name, the record buttons and the
// disconnect timer of States are left as they are.
void TPhoneLink::PhoneLinkLost()
{
    CloseSockets();
    timeSend_->Stop();
    ResetPhonePacket(0);
    State.registered = 0;
    State.phoneState.clear();
    SetPanel([](PhonePanelState &p) { p.registered = false; });
    ClearPhoneStatus(true);
}

// ---------------------------------------------------------------- receiving

void TPhoneLink::HandleDatagram(const QByteArray &datagram, const QHostAddress &from, quint16 port)
{
    timeReregist_->Stop();
    const std::optional<PhonePacket> packet = PhonePacket::FromDatagram(datagram);
    if (!packet)
        return;
    const int kind = ClassifyPhoneCommand(packet->Command());
    const bool fromPhone = SameHost(from, State.phoneAddress);
    if (kind == PhoneKind::BcNotify) {
        // Extension notices come from the exchange of the phone's own network, never from
        // the phone itself.
        if (!fromPhone && InPhoneSubnet(from) && States)
            States->UpdateExtension(*packet);
        return;
    }
    if (senderBroadcast_) {
        // While searching, only the search answers count, from whichever station answers.
        if (kind != PhoneKind::QueryAlive)
            return;
    } else if (!fromPhone) {
        return;
    }
    // Stored only after the filters, because the ring lookups and ReplyToPhone work on
    // State.receive, and a rejected packet must not replace it.
    State.receive = *packet;
    HandlePhonePacket(from, port);
}

void TPhoneLink::HandlePhonePacket(const QHostAddress &from, quint16 port)
{
    // A copy, because ResetPhonePacket can clear State.receive while the packet is still being
    // handled.
    const PhonePacket packet = State.receive;
    const int kind = ClassifyPhoneCommand(packet.Command());
    statusPinned_ = false;
    // Search answers skip the repeat check and the ring, so each of them is handled. Any other
    // packet that is already in the ring ends here, before it can act a second time, for example
    // by ringing again.
    if (kind != PhoneKind::QueryAlive) {
        if (FindReceivedPacket() >= 0)
            return;
        StoreReceivedPacket();
    }
    const bool answer = FindSentPacket() >= 0;
    // The phone's own messages get an OK; an answer to a request of this side closes the exchange
    // and gets none.
    if (!answer)
        ReplyToPhone(QStringLiteral("OK"));
    // Only the newest request is tracked. After an INVITE with sequence 7 and a GET_CFG with
    // sequence 8, an answer to 7 is still handled below but leaves lastAnswered_ false.
    const PhonePacket &newest = State.sentRing[State.sentIndex];
    if (newest.Raw(PhoneField::sequence) == packet.Raw(PhoneField::sequence)
        && newest.Raw(PhoneField::COMMAND) == packet.Raw(PhoneField::COMMAND))
        lastAnswered_ = true;
    // Only packets about a call carry its id; the nonce of a registration answer or the
    // value of a setting is no call id.
    const QString callId = packet.Text(PhoneField::CALLID);
    if (!callId.isEmpty()
        && (kind == PhoneKind::Invite || kind == PhoneKind::Notify || kind == PhoneKind::Bye || kind == PhoneKind::Record)) {
        // Both call records take the id, since the packet is not sorted into outgoing or incoming
        // at this point.
        State.dialled.callId = CutToBytes(callId, 71);
        State.received.callId = CutToBytes(callId, 71);
    }
    // Clears the text of the previous packet, so one that shows no status of its own leaves just
    // its sub-command as the title.
    ShowPhoneStatus(QString(), QString());
    SetPanel([&](PhonePanelState &p) {
        p.lastSubCommand = packet.SubCommand();
        p.statusTitle = packet.SubCommand();
    });

    switch (kind) {
    case PhoneKind::QueryAlive:
        // A station that reports fewer than three characters in DIAL is not listed.
        if (packet.Text(PhoneField::DIAL).size() >= 3)
            AddDiscoveredPhone(from, port);
        ShowPhoneState(U("전화기 검색"));
        break;
    case PhoneKind::Register:
        HandleRegisterAnswer(packet);
        break;
    case PhoneKind::Unregister:
        if (packet.Text(PhoneField::REPLY) == QLatin1String("OK")) {
            State.registered = 0;
            SetPanel([](PhonePanelState &p) { p.registered = false; });
            ShowPhoneState(U("전화기 등록 취소"));
        }
        break;
    case PhoneKind::Invite:
        // The command has two meanings. As an answer it tells how a request such as PhoneDial or
        // PhoneHold went; begun by the phone with RECEIVE, it announces a call.
        if (answer) {
            if (packet.Text(PhoneField::REPLY) == QLatin1String("OK"))
                ShowPhoneStatus(packet.SubCommand(), packet.Text(PhoneField::REPLY));
            else if (packet.Text(PhoneField::REPLY) == QLatin1String("ERROR"))
                ShowPhoneError(packet.SubCommand(), packet.Text(PhoneField::ERROR));
        } else if (packet.SubCommand() == QLatin1String("RECEIVE")) {
            HandlePhoneRing();
        }
        break;
    case PhoneKind::Bye:
        HandlePhoneBye(packet);
        break;
    case PhoneKind::Record:
        HandleRecordAnswer(packet);
        break;
    case PhoneKind::Notify:
        HandlePhoneNotify(packet);
        break;
    case PhoneKind::Timeout:
        PhoneRegister();
        break;
    default:
        break;
    }
    // A refusal of this side stays on screen; the phone's error word is older news.
    if (!packet.Text(PhoneField::ERROR).isEmpty() && !statusPinned_)
        ShowPhoneError(QStringLiteral("ERROR : "), packet.Text(PhoneField::ERROR));
}

void TPhoneLink::HandleRegisterAnswer(const PhonePacket &packet)
{
    const QString reply = packet.Text(PhoneField::REPLY);
    if (reply == QLatin1String("OK")) {
        State.retryCount = 0;
        State.registered = 1;
        if (States)
            States->StartDisconnectTimer();
        // The extension the phone reports replaces the one taken from the settings in PhoneLinkUp.
        State.ownExtension = CutToBytes(packet.Text(PhoneField::DIAL), 19);
        // Registered and nothing reported yet: the phone is taken to be idle, so the panel
        // can dial at once.
        State.phoneState = QStringLiteral("IDLE");
        State.hookWord = QStringLiteral("ONHOOK");
        const int autoform = Dm ? Dm->UserSettings.is_tel_autoform : 1;
        SetPanel([&](PhonePanelState &p) {
            p.registered = true;
            p.ownExtensionText = FormatPhoneDigits(State.ownExtension, kPhoneModeOther, autoform).trimmed();
        });
        ShowPhoneState(U("전화기 등록 완료"));
        emit Registered();
        // Changed local volumes win over those of the phone once: WritePhoneVolumes clears the
        // flag, so the next registration reads them again.
        if (VolumesChanged)
            WritePhoneVolumes();
        else
            ReadPhoneVolumes();
        return;
    }
    SetPanel([](PhonePanelState &p) { p.registered = false; });
    if (reply == QLatin1String("ERROR")) {
        const QString error = packet.Text(PhoneField::ERROR);
        if (error == QLatin1String("Authentication Required")) {
            // The nonce is passed on undecoded, because the digest is calculated over its exact
            // bytes.
            PhoneRegister(packet.Raw(PhoneField::CALLID));
        } else if (error == QLatin1String("Unauthorized")) {
            // The old count is compared, so 0 to 4 start a new round: five refusals are retried
            // and the sixth is not. An accepted registration sets the count back to 0.
            if (State.retryCount++ < 5)
                PhoneRegister();
        }
    }
    if (!statusPinned_)
        ShowPhoneStatus(QStringLiteral("ERROR"), U("전화기 등록 (등록정보 요청)"));
}

void TPhoneLink::AddDiscoveredPhone(const QHostAddress &from, quint16 port)
{
    // The list stops growing at kMaxDiscovered, so a large network or repeated searches cannot
    // extend it without limit.
    if (!Discovered || Discovered->rowCount() >= kMaxDiscovered)
        return;
    const PhonePacket &p = State.receive;
    QList<QStandardItem *> row;
    auto cell = [&](const QString &text) { row << new QStandardItem(text); };
    cell(QString::number(++State.discoveryCount));
    // Going through toIPv4Address shows an IPv6-mapped sender in plain dotted form.
    cell(QHostAddress(from.toIPv4Address()).toString());
    cell(QString::number(port));
    // These nine fields follow the number, address and port and so fill the twelve columns, in the
    // order of the titles.
    for (PhoneField f : {PhoneField::COMMAND, PhoneField::SUBCOMMAND, PhoneField::REPLY, PhoneField::ERROR,
                         PhoneField::DIAL, PhoneField::DISPLAY, PhoneField::CALLID, PhoneField::SMSMESSAGE,
                         PhoneField::SMSSENDNUM})
        cell(p.Text(f));
    Discovered->appendRow(row);
    emit PhoneDiscovered();
}

// ---------------------------------------------------------------- requests of the panel

bool TPhoneLink::SendQueryAlive()
{
    // Goes to senderHost_, so it reaches more than one station only after the sender was opened in
    // broadcast mode.
    return SendPhoneCommand(QStringLiteral("QUERYALIVE"), QString());
}

bool TPhoneLink::PhoneDial(const QString &number)
{
    return SendPhoneCommand(QStringLiteral("INVITE"), QStringLiteral("SEND"), QString(), QString(), number);
}

bool TPhoneLink::PhoneHangUp()
{
    return SendPhoneCommand(QStringLiteral("BYE"), QString());
}

bool TPhoneLink::PhoneDecline()
{
    return SendPhoneCommand(QStringLiteral("DECLINE"), QString());
}

bool TPhoneLink::PhonePickup()
{
    return SendPhoneCommand(QStringLiteral("INVITE"), QStringLiteral("PICKUP"));
}

bool TPhoneLink::PhoneAnswer()
{
    return SendPhoneCommand(QStringLiteral("ACK"), QString());
}

// Hold, transfer, three-way, mute and pickup differ only in the sub-command and share INVITE with
// dialling, so their answers all arrive in the same branch of HandlePhonePacket.
bool TPhoneLink::PhoneHold()
{
    return SendPhoneCommand(QStringLiteral("INVITE"), QStringLiteral("HOLD"));
}

bool TPhoneLink::PhoneTransfer()
{
    return SendPhoneCommand(QStringLiteral("INVITE"), QStringLiteral("TRANSFER"));
}

bool TPhoneLink::PhoneThreeWay()
{
    return SendPhoneCommand(QStringLiteral("INVITE"), QStringLiteral("3WAY"));
}

bool TPhoneLink::PhoneMute()
{
    return SendPhoneCommand(QStringLiteral("INVITE"), QStringLiteral("MUTE"));
}

bool TPhoneLink::PhoneRecordStop()
{
    return SendPhoneCommand(QStringLiteral("RECORD"), QStringLiteral("0"));
}

// Sends one request for each item without waiting in between. Each restarts the resend timer and
// becomes the newest request, so only the answer to the last one is tracked.
void TPhoneLink::ReadPhoneVolumes()
{
    for (const char *item : kPhoneVolumeItems)
        SendPhoneCommand(QStringLiteral("GET_CFG"), QString::fromLatin1(item));
}

void TPhoneLink::WritePhoneVolumes()
{
    VolumesChanged = false;
    const CtiSettings &c = CurrentCtiSettings();
    // The values are matched to kPhoneVolumeItems by position, so both lists have to keep the same
    // order and length.
    const int values[] = {c.voip_moimstone_vol_rington, c.voip_moimstone_vol_handset, c.voip_moimstone_vol_headset,
                          c.voip_moimstone_vol_speaker, c.voip_moimstone_mic_handset, c.voip_moimstone_mic_headset,
                          c.voip_moimstone_mic_speaker};
    for (size_t i = 0; i < kPhoneVolumeItems.size(); ++i)
        SendPhoneCommand(QStringLiteral("SET_CFG"), QString::fromLatin1(kPhoneVolumeItems[i]), QString(), QString(),
                         QString::number(values[i]));
}

// The condition goes into DISPLAY and the target number into DIAL: item 2 with number 200 sends
// BUSY and 200. An item outside 1 to 3 turns forwarding off, and the number is then not sent.
bool TPhoneLink::SetPhoneCallForward(int item, const QString &number)
{
    static const char *const words[] = {"DISABLE", "ALWAYS", "BUSY", "NO ANSWER"};
    if (item < 1 || item > 3)
        return SendPhoneCommand(QStringLiteral("SET_CFG"), QStringLiteral("CFA"), QString(), QStringLiteral("DISABLE"));
    return SendPhoneCommand(QStringLiteral("SET_CFG"), QStringLiteral("CFA"), QString(), QString::fromLatin1(words[item]),
                            GetDigits(number));
}

// The table maps the picture to a mode: picture 3 gives mode 3, which makes the next dial ask for
// the headset, while 0, 2 and 4 give mode 0. A number outside 0 to 4 changes nothing.
void TPhoneLink::SetEarpieceGlyph(int picture)
{
    static const int modes[] = {0, 1, 0, 3, 0};
    if (picture < 0 || picture > 4)
        return;
    SetPanel([&](PhonePanelState &p) {
        p.earpieceGlyph = picture;
        p.earpieceMode = modes[picture];
    });
}

// With the phone off the hook, dialling is allowed only while currentLine is 0. PhoneLinkDown
// empties phoneState, so the result is false after it until a registration sets IDLE.
bool TPhoneLink::CanDial() const
{
    const QString &s = State.phoneState;
    return s == QLatin1String("IDLE") || s == QLatin1String("ONHOOK")
           || (s == QLatin1String("OFFHOOK") && State.currentLine == 0);
}
