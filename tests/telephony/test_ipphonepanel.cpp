// The phone panel's buttons against the scripted phone (what each sends in each phone
// state), the call-forward dialog, the phone search, and pictures of the panel and the
// extension states window.
#include "core/text/Untext.h"
#include "CtiFixture.h"
#include "PhoneLinkFixture.h"

#include "core/settings/Uninifile.h"
#include "contacts/Unlistdata.h"
#include "core/services/OpenWindows.h"
#include "core/ui/Undialogrun.h"
#include "telephony/ui/Unctipopup.h"
#include "telephony/ui/Unctihangup.h"
#include "telephony/settings/Unctisettings.h"
#include "telephony/ipphone/Unipphonepanel.h"
#include "telephony/ipphone/Unphonediscovery.h"
#include "telephony/ipphone/Unphonestates.h"
#include "core/services/Telephony.h"

#include <QButtonGroup>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Joins the database fixture and the scripted phone, and puts a real panel on the registered link.
// Tests press the panel's buttons, feed phone notices with Say and read what reached the phone
// with Sent.
class PhonePanelTest : public CtiDatabaseTest, public PhoneLinkFixture
{
protected:
    // The order matters: the database and settings first, then the link, and the panel last,
    // because it is built on a link that is already registered.
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        StartPhoneLink();
        // If registration fails, SetUp returns here with no panel. GoogleTest then skips the test
        // body but still runs TearDown, where resetting the empty pointer does nothing.
        ASSERT_TRUE(Registered());
        panel = std::make_unique<TPhonePanel>(link.get());
        // Drops the requests made by registering, so that the first Sent() reports what the test
        // itself caused.
        peer->requests.clear();
    }
    // Undoes SetUp in reverse: the panel holds a pointer to the link and has to go before the link
    // stops.
    void TearDown() override
    {
        // A hook set by a test may capture that test's locals by reference, and those are gone by
        // now.
        DialogTestHook<TfrmCti_call_skip>::Set({});
        panel.reset();
        StopPhoneLink();
        CtiDatabaseTest::TearDown();
    }
    // "COMMAND SUBCOMMAND DIAL" of each request the phone got since the last call.
    QStringList Sent()
    {
        // Requests travel as datagrams, so without this wait an empty list could just mean that
        // they had not arrived yet.
        PhonePeer::Settle(120);
        QStringList out;
        // Trimming removes the blanks that empty fields leave at the end: a bare ACK formats as
        // "ACK" with two spaces and comes out as "ACK".
        for (const PeerPacket &p : peer->requests)
            out << QStringLiteral("%1 %2 %3")
                       .arg(p.packet.Command(), p.packet.SubCommand(), p.packet.Text(PhoneField::DIAL))
                       .trimmed();
        peer->requests.clear();
        return out;
    }
    std::unique_ptr<TPhonePanel> panel;
};

// One row is one press: the phone's state and the dial box before it, the requests and the dial
// box after it.
struct ButtonCase
{
    const char *what;
    const char *state; // the phone's last notice; "" right after registration
    const char *button;
    const char *dialText;
    // In the format and order that Sent() returns; an empty list means that the press must send
    // nothing.
    QStringList sent;
    const char *dialTextAfter;
};

void PrintTo(const ButtonCase &c, std::ostream *os)
{
    *os << c.what;
}

// Takes WithParamInterface and not TestWithParam, because PhonePanelTest already brings
// GoogleTest's Test base and a second one would make it ambiguous.
class PhonePanelButtons : public PhonePanelTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(PhonePanelButtons, SendWhatThePhoneStateAllows)
{
    const ButtonCase &c = GetParam();
    // An empty state sends no notice, which leaves the link as registration left it.
    if (*c.state)
        Say(c.state);
    // Forgets whatever the phone received while it was being put into its state, so that the
    // button's own requests are left to compare.
    peer->requests.clear();
    panel->cbTellist->setEditText(QString::fromUtf8(c.dialText));
    const QString b = QString::fromLatin1(c.button);
    // A word other than these four presses nothing, so a new row has to use one of them.
    if (b == "dial")
        panel->sbHangonClick();
    else if (b == "hangup")
        panel->sbHangoffClick();
    else if (b == "pickup")
        panel->sbCallmeClick();
    else if (b == "redial")
        panel->sbRedialClick();
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(panel->cbTellist->currentText(), QString::fromUtf8(c.dialTextAfter));
}

// The dial button follows the state: it invites when idle, on hook or just registered, answers
// with ACK while ringing and does nothing while talking. It wants three digits or more and sends
// them bare, so "1-2-3" goes out as 123 while the box keeps its dashes. Hanging up sends RECORD 0
// first, then DECLINE for a ring, BYE for a call and nothing more when idle, and it empties the
// box.
INSTANTIATE_TEST_SUITE_P(
    Table, PhonePanelButtons,
    ::testing::Values(
        ButtonCase{"two digits", "IDLE", "dial", "12", {}, "12"},
        ButtonCase{"three digits when idle", "IDLE", "dial", "1-2-3", {"INVITE SEND 123"}, "1-2-3"},
        ButtonCase{"right after registration", "", "dial", "02-123-4567", {"INVITE SEND 021234567"}, "02-123-4567"},
        ButtonCase{"on hook", "ONHOOK", "dial", "0212345678", {"INVITE SEND 0212345678"}, "0212345678"},
        ButtonCase{"ringing answers", "RECEIVE", "dial", "0212345678", {"ACK"}, "0212345678"},
        ButtonCase{"talking", "TALK", "dial", "0212345678", {}, "0212345678"},
        ButtonCase{"hang up while ringing", "RECEIVE", "hangup", "", {"RECORD 0", "DECLINE"}, ""},
        ButtonCase{"hang up while talking", "TALK", "hangup", "", {"RECORD 0", "BYE"}, ""},
        ButtonCase{"hang up when idle", "IDLE", "hangup", "0212345678", {"RECORD 0"}, ""},
        ButtonCase{"pick up own ring", "RECEIVE", "pickup", "", {"ACK"}, ""},
        ButtonCase{"pick up another's", "IDLE", "pickup", "", {"INVITE PICKUP"}, ""},
        ButtonCase{"redial before any dial", "IDLE", "redial", "", {}, ""}),
    NameFromWhat());

TEST_F(PhonePanelTest, RedialDialsTheLastNumberOnlyWhenIdle)
{
    // Nothing is typed into the panel here: the number to redial comes from the phone's own
    // DIALING notice, as after dialling on the handset.
    Say("DIALING", "0311112222");
    Say("TALK");
    peer->requests.clear();
    panel->sbRedialClick();
    // The number is already known at this point, so it is the TALK state alone that holds the
    // redial back.
    EXPECT_EQ(Sent(), QStringList());
    Say("IDLE");
    panel->sbRedialClick();
    EXPECT_EQ(Sent(), QStringList({"INVITE SEND 0311112222"}));
    // The redialled number also stands at the top of the dial box's list.
    EXPECT_EQ(panel->cbTellist->itemText(0), "0311112222");
}

TEST_F(PhonePanelTest, HeadsetUntilTheFirstHookNotice)
{
    link->SetEarpieceGlyph(3); // the headset picture: mode 3
    panel->cbTellist->setEditText("0212345678");
    panel->sbHangonClick();
    // Waits by itself instead of calling Sent(), which would clear the requests and leaves out the
    // field checked below.
    PhonePeer::Settle(120);
    // Guards the last() below, which must not be called on an empty list.
    ASSERT_FALSE(peer->Requests("INVITE").isEmpty());
    EXPECT_EQ(peer->Requests("INVITE").last().packet.Text(PhoneField::SMSMESSAGE), "HEADSET");
    Say("ONHOOK");
    // Clears the first INVITE, so that last() below can only find the second one.
    peer->requests.clear();
    panel->sbHangonClick();
    PhonePeer::Settle(120);
    ASSERT_FALSE(peer->Requests("INVITE").isEmpty());
    EXPECT_EQ(peer->Requests("INVITE").last().packet.Text(PhoneField::SMSMESSAGE), "HANDSET");
}

TEST_F(PhonePanelTest, KeypadAppendsItsCharacter)
{
    panel->cbTellist->setEditText("02");
    // The index is the key's place on the pad and not its digit: 0 types "1", 9 types "0", 10
    // types "*" and 11 types "#". From "02" the four clicks give "020*#1".
    for (int i : {9, 10, 11, 0})
        panel->sbNum[i]->click();
    EXPECT_EQ(panel->cbTellist->currentText(), "020*#1");
}

TEST_F(PhonePanelTest, CallForwardSendsTheModeAndTheDigits)
{
    // The number kept in the settings. The row that types nothing sends it, reduced to its digits,
    // as 01099990000.
    Dm->CtiSettings.voip_moimstone_cfa_number = "010-9999-0000";
    const struct
    {
        // The button id in the dialog's mode group, which decides the word in the DISPLAY field: 0
        // DISABLE, 1 ALWAYS, 2 BUSY, 3 NO ANSWER. With 0 the number is left out even if one was
        // typed.
        int item;
        bool ok;
        const char *typed;
        QStringList sent;
        const char *display;
    } cases[] = {
        {2, true, "010-1234-5678", {"SET_CFG CFA 01012345678"}, "BUSY"},
        {1, true, "", {"SET_CFG CFA 01099990000"}, "ALWAYS"},
        {3, true, "02 123 4567", {"SET_CFG CFA 021234567"}, "NO ANSWER"},
        {0, true, "010-1234-5678", {"SET_CFG CFA"}, "DISABLE"},
        {2, false, "010-1234-5678", {}, ""},
    };
    for (const auto &c : cases) {
        // The hook plays the user in the dialog that sbTelskipClick opens, so it has to be in
        // place before the click. It captures the row by reference and is set anew in each round.
        DialogTestHook<TfrmCti_call_skip>::Set([&](TfrmCti_call_skip &d) {
            EXPECT_EQ(d.windowTitle(), U("착신 전환"));
            d.rbMode->button(c.item)->setChecked(true);
            // Leaving the edit alone keeps what the dialog put there, which is how the row without
            // typing gets the stored number.
            if (*c.typed)
                d.edTelno->setText(QString::fromLatin1(c.typed));
            if (c.ok)
                d.bcmdOk->click();
            else
                d.bcmdCancel->click();
        });
        panel->sbTelskipClick();
        PhonePeer::Settle(120);
        // Copied before Sent() clears the list, because the DISPLAY field checked below is not
        // part of Sent()'s text.
        const QList<PeerPacket> got = peer->requests;
        EXPECT_EQ(Sent(), c.sent) << c.item;
        // The cancelled row sends nothing, so it has no packet to look at.
        if (!got.isEmpty()) {
            EXPECT_EQ(got.last().packet.Text(PhoneField::DISPLAY), QString::fromLatin1(c.display));
        }
    }
    // The typed numbers were used for the requests but did not replace the stored one.
    EXPECT_EQ(Dm->CtiSettings.voip_moimstone_cfa_number, "010-9999-0000");
}

// The panel's number search runs in the open contact list (through the caller panel it
// shares with the main window): the list shows the contacts that have the number, a number
// none has offers a new contact, and without a list or with an editor open it refuses.
TEST_F(PhonePanelTest, NumberSearchListsTheContactsInTheOpenList)
{
    WriteUserInfo("list_starting_maxlist", "2000");
    AddContact("addr-1", U("홍길동"), U("한국상사"), U("010)1234-5678"));
    // The panel searches with the digits alone; the contacts keep their numbers as typed.
    AddContact("addr-3", U("박민수"), U("서울상회"), "", U("02)588-1234"));
    // Stored without separators, and found by its last digits, 7771234.
    AddContact("addr-4", U("최수진"), U("수진무역"), "", "0317771234");
    // Stored with the country code, where +82 takes the place of the leading 0: a search for 010
    // 6666 1111 has to find it.
    AddContact("addr-5", U("정미래"), U("미래상회"), "+82 10-6666-1111");
    AddContact("addr-6", U("김하나"), U("하나상사"), "", U("02-1234-5678"));
    auto list = std::make_unique<TfrmListdata>();
    list->resize(1000, 700);
    list->show();
    // Fetches the whole result before counting, so that the loop covers every row the search found
    // and not just those loaded so far.
    const auto names = [&] {
        SqlDataSet *ds = list->fqrData;
        ds->FetchAll();
        QStringList out;
        for (int r = 0; r < ds->RecordCount(); ++r)
            out << ds->ValueAt(r, ds->FieldIndex("NAME")).toString();
        out.sort(); // which contacts, not in what order
        return out;
    };
    const struct
    {
        const char *what;
        bool listOpen;
        bool editorOpen;
        const char *typed;
        QStringList listed;   // the list's rows after the search; empty: not checked
        const char *prompted; // the number the new-contact prompt offers, or nullptr
        const char *message;  // the message shown, or nullptr
    } cases[] = {
        {"a known company number", true, false, "02-588-1234", {U("박민수")}, nullptr, nullptr},
        {"a known company number's digits", true, false, "025881234", {U("박민수")}, nullptr, nullptr},
        {"a known company number in the international form", true, false, "+82 2 588 1234", {U("박민수")}, nullptr,
         nullptr},
        {"a mobile number stored in the international form", true, false, "010 6666 1111", {U("정미래")}, nullptr, nullptr},
        {"the last digits of a number stored bare", true, false, "7771234", {U("최수진")}, nullptr, nullptr},
        // A part of a number, written as the contacts keep it: every contact holding it.
        {"a part of a number written as stored", true, false, "1234-5678", {U("김하나"), U("홍길동")}, nullptr, nullptr},
        {"a part of a number with other separators", true, false, "1234 5678", {U("김하나"), U("홍길동")}, nullptr, nullptr},
        {"the middle of a mobile number stored in the international form", true, false, "6666-11", {U("정미래")}, nullptr,
         nullptr},
        {"an area code and exchange", true, false, "02-1234", {U("김하나")}, nullptr, nullptr},
        {"a part no contact holds", true, false, "1234-5679", {}, "12345679", nullptr},
        {"a number no contact has", true, false, "031-777-1111", {}, "0317771111", nullptr},
        {"no contact list open", false, false, "025881234", {}, nullptr, "고객리스트에서만 전화번호 검색이 가능합니다"},
        {"an editor open", true, true, "025881234", {}, nullptr,
         "현재 고객의 상세정보가 열려 있습니다. \n상세 화면을 종료 하신 후 다시 사용해 주세요 ! "},
        {"too short", true, false, "12", {}, nullptr, "전화 번호가 너무 잛습니다. 최소 3자 이상 검색이 가능합니다."},
    };
    for (const auto &c : cases) {
        // The search finds the list through this pointer, so null plays the case with no contact
        // list open even though the widget still exists.
        Forms()->frmListdata = c.listOpen ? list.get() : nullptr;
        // A bare widget is enough here, as the refusal is expected from the pointer being set. It
        // lives for one round, so the pointer is reset before the round ends.
        QWidget editor;
        if (c.editorOpen)
            Forms()->frmEditdata = &editor;
        // Messages are collected across rows; clearing them lets the check below compare the full
        // list with this row's one message or none.
        messages.clear();
        panel->cbTellist->setEditText(QString::fromUtf8(c.typed));
        panel->sbGo_tel->click();
        if (!c.listed.isEmpty()) {
            EXPECT_EQ(names(), c.listed) << c.what;
        }
        const auto prompts = Open<TfrmCtiNew>();
        // With no match the list is empty and one prompt opens with the bare digits:
        // "031-777-1111" is offered as 0317771111.
        if (c.prompted) {
            EXPECT_TRUE(names().isEmpty()) << c.what;
            ASSERT_EQ(prompts.size(), 1) << c.what;
            EXPECT_EQ(prompts[0]->mmledTel->text(), QString::fromUtf8(c.prompted)) << c.what;
        } else {
            EXPECT_TRUE(prompts.isEmpty()) << c.what;
        }
        EXPECT_EQ(messages, c.message ? QStringList{U(c.message)} : QStringList()) << c.what;
        // Closes the prompts of this row, which the next row would otherwise count as its own.
        CloseAllPopups();
        Forms()->frmEditdata = nullptr;
    }
    // The list is destroyed when the test returns, so the shared pointer must not keep its
    // address.
    Forms()->frmListdata = nullptr;
}

TEST_F(PhonePanelTest, ClosingThePanelKeepsItClosed)
{
    // Answers yes to any question, so that closing the panel does not wait for a user. The
    // answerer is removed again right after the click.
    SetQuestionAnswerer([](const QString &) { return true; });
    panel->show();
    panel->sbTelcloseClick();
    SetQuestionAnswerer({});
    EXPECT_FALSE(panel->isVisible());
    // Loads the settings into a fresh object, which shows that the closed state was written and
    // not just changed in memory.
    CtiSettings stored;
    LoadCtiSettings(stored);
    EXPECT_EQ(stored.cti_phone_view, 0);
}

TEST_F(PhonePanelTest, DialPadHangUpEndsThePhonesCallOnlyForThePhone)
{
    const struct
    {
        // The device kind from the settings. Kind 13 is the IP phone; the other two leave the
        // hang-up button disabled.
        int kind;
        bool enabled;
        QStringList sent;
    } cases[] = {{13, true, {"BYE"}}, {16, false, {}}, {0, false, {}}};
    for (const auto &c : cases) {
        // Set before the pad is created and FormShow is run, so that the pad's button reflects
        // this kind.
        Dm->CtiSettings.device_offset = c.kind;
        TfrmCtiHangup pad;
        pad.FormShow();
        EXPECT_EQ(pad.sbCancel->isEnabled(), c.enabled) << c.kind;
        // Calls the handler directly and so gets past the disabled button: even then the other
        // kinds must send nothing.
        pad.sbCancelClick();
        EXPECT_EQ(Sent(), c.sent) << c.kind;
        EXPECT_EQ(pad.result(), 0) << "the pad stays open";
    }
    // The pad as the contact list, the record editor and the main window open it.
    Dm->CtiSettings.device_offset = 13;
    bool pressed = false;
    // Queued before OpenDialPad because that call runs the event loop while the pad is open. The
    // lambda has done its work by the time the call returns, so its reference to a local is still
    // valid.
    QTimer::singleShot(0, [&pressed] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *pad = qobject_cast<TfrmCtiHangup *>(w); pad && pad->isVisible()) {
                // Read before the click, since click() on a disabled button does nothing. Closing
                // the pad afterwards lets OpenDialPad return.
                pressed = pad->sbCancel->isEnabled();
                pad->sbCancel->click();
                pad->sbClose->click();
            }
    });
    Telephony().OpenDialPad(nullptr, {QStringLiteral("0212345678")}, 0, CurrentCallRecord());
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Sent(), QStringList({"BYE"}));
}

TEST_F(PhonePanelTest, ExtensionStatesWindowOpensFromThePanel)
{
    TTelephonySubsystem *subsystem = TelephonySubsystem();
    ASSERT_NE(subsystem, nullptr);
    EXPECT_EQ(panel->sbPhones->text(), U("내선 정보"));
    panel->sbPhones->click();
    TfrmPhones *window = subsystem->PhonesWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    // Closing hides the window without destroying it, so the second click must bring back the same
    // pointer.
    window->close();
    panel->sbPhones->click();
    EXPECT_EQ(subsystem->PhonesWindow(), window) << "one window for the whole run";
    EXPECT_TRUE(window->isVisible());
    // The subsystem keeps the window after close(), so the test has it freed before its own
    // objects go away.
    subsystem->FreePhonesWindow();
}

TEST_F(PhonePanelTest, AUserCommandThatCannotGoSaysSo)
{
    // With the link down the hang-up has nowhere to go, and the status line has to give the reason
    // instead of staying silent.
    link->PhoneLinkDown(true);
    panel->cbTellist->setEditText("0212345678");
    panel->sbHangoffClick();
    EXPECT_EQ(panel->labStatus->text(), U("오류") + " : idudpClient->Active == false");
}

TEST(PhoneDiscovery, DestinationRule)
{
    const struct
    {
        bool broadcast;
        const char *typed;
        QStringList interfaces;
        QStringList want;
    } cases[] = {
        {true, "", {}, {"192.168.0.255"}},
        {true, "", {"192.168.0.127", "10.1.255.255"}, {"192.168.0.127", "10.1.255.255"}},
        {true, "10.0.0.9", {}, {"192.168.0.255"}},            // 8 characters: ignored
        {true, "10.0.0.99", {}, {"10.0.0.99"}},               // 9: as typed
        {true, "phone.lan", {}, {"192.168.0.255"}},           // not an address
        {false, "10.0.0.99", {"192.168.0.255"}, {"192.168.0.10"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiscoveryDestinations(c.broadcast, c.typed, "192.168.0.10", c.interfaces), c.want) << c.typed;
}

class PhoneDiscoveryTest : public PhonePanelTest
{
};

TEST_F(PhoneDiscoveryTest, AnswersAreListedAndTheChosenOneReturned)
{
    TfrmGetMoimstone_list dialog(link.get());
    // The port and the typed address both point at the scripted phone, so the search reaches it on
    // whatever port it took.
    dialog.port = peer->PortText();
    dialog.edIpwith->setText(peer->Address());
    // The phone answers one query twice, so a single phone fills two rows and the running number
    // in column 0 can be checked.
    peer->answers["QUERYALIVE"] = PhonePeer::Answer::Twice;
    peer->extension = "3101";
    ASSERT_TRUE(dialog.Search(true));
    // Waits for the rows and stops the test if they do not come, because item() returns null for a
    // missing row and the lines below use it directly.
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->Discovered->rowCount() == 2; }));
    EXPECT_EQ(link->Discovered->item(0, 0)->text(), "1");
    EXPECT_EQ(link->Discovered->item(1, 0)->text(), "2");
    EXPECT_EQ(link->Discovered->item(0, 1)->text(), peer->Address());
    EXPECT_EQ(link->Discovered->item(0, 7)->text(), "3101");
    EXPECT_EQ(dialog.labMsg->text(), QStringLiteral("IP : %1     PORT : %2").arg(dialog.labIp->text(), peer->PortText()));
    // While searching only search answers count: a notice of the phone does nothing.
    peer->acks.clear();
    peer->Notify("THOLD");
    PhonePeer::Settle(100);
    // A notice would normally be acknowledged, so the empty list shows that it was dropped during
    // the search.
    EXPECT_TRUE(peer->acks.isEmpty());
    EXPECT_FALSE(link->Panel.tranLit);
    // A second search starts counting again; a short extension gives no row.
    peer->answers["QUERYALIVE"] = PhonePeer::Answer::Now;
    // The first search left two rows, so a count of one can be reached only if the second search
    // empties the list.
    ASSERT_TRUE(dialog.Search(true));
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->Discovered->rowCount() == 1; }));
    EXPECT_EQ(link->Discovered->item(0, 0)->text(), "1");
    // sbRegistClick takes the current row of the grid, so a row has to be chosen first.
    dialog.RxDBGrid1->setCurrentIndex(link->Discovered->index(0, 0));
    dialog.sbRegistClick();
    EXPECT_EQ(dialog.ok, 1);
    EXPECT_EQ(dialog.chosenIp, peer->Address());
    EXPECT_EQ(dialog.chosenExtension, "3101");

    peer->extension = "12";
    ASSERT_TRUE(dialog.Search(true));
    // A fixed wait is used because waiting for zero rows would succeed at once, before an answer
    // could arrive.
    PhonePeer::Settle(150);
    EXPECT_EQ(link->Discovered->rowCount(), 0);
    // Holds when the listener is closed or the registration is gone; the test does not tell which.
    EXPECT_FALSE(link->IsListenerOpen() && link->State.registered);
}

// Pictures for docs/screens.
class PhonePanelScreen : public PhonePanelTest
{
};

TEST_F(PhonePanelScreen, PhonePanelWhileTalking)
{
    // The phone goes through a ring, a conversation and a hold, so the panel shows the state that
    // the real notices leave and not one set by hand.
    peer->Ring("0212345678", "screen-call-1");
    Say("TALK", QString());
    Say("THOLD");
    panel->resize(198, 520);
    panel->show();
    PhonePeer::Settle(50); // the dial box clears itself when it takes the focus
    panel->cbTellist->setEditText("02-1234-5678");
    const QImage shot = SaveScreenshot(panel.get(), "phone_panel.png");
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(panel->labPhoene_number->text(), "201");
    // The status line is the phone's word, a separator and its Korean explanation.
    EXPECT_EQ(panel->labStatus->text(), "THOLD : " + U("통화중 TRANSFER를 위해 보류된 상태"));
    EXPECT_TRUE(panel->sb3Way->isEnabled());
    EXPECT_EQ(panel->sbHangon->text(), U("전화걸기"));
    EXPECT_EQ(panel->cbTellist->currentText(), "02-1234-5678");
}

TEST_F(PhonePanelScreen, ExtensionStatesWindow)
{
    // The extension notices come from a sender of their own on another loopback address, and still
    // have to reach the table.
    SpoofSender exchange(QStringLiteral("127.0.0.11"));
    const struct
    {
        const char *ext;
        const char *word;
        const char *name;
        const char *dial;
    } rows[] = {{"201", "IDLE", "김영희", ""}, {"105", "RECEIVE", "이민수", "0312223333"}, {"1001", "TALK", "박지성", ""}};
    // The extension notice reuses fields of the common packet: the state is in the subcommand, the
    // extension in DISPLAY, the name in ERROR and the department in REPLY.
    for (const auto &r : rows) {
        PhonePacket p = peer->Make("BC_NOTIFY", r.word, r.dial);
        p.Set(PhoneField::DISPLAY, r.ext);
        p.Set(PhoneField::ERROR, QString::fromUtf8(r.name));
        p.Set(PhoneField::REPLY, U("영업부"));
        exchange.Send(p, peer->Port());
    }
    // All three rows must be in before the window is built and pictured, or the picture could miss
    // some.
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return states->Rows() == 3; }));
    TfrmPhones window(states.get());
    const QImage shot = SaveScreenshot(&window, "extension_states.png");
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(window.windowTitle(), U("내선 정보"));
    EXPECT_EQ(window.pnCaption->text(), U("내선 및 통화 상태 리스트"));
    // Rows are ordered by extension as text and not by arrival or number: 201, 105, 1001 were
    // sent, and 1001 comes before 105 because '0' sorts before '5' at the third character.
    QStringList order;
    for (int r = 0; r < states->Rows(); ++r)
        order << states->Row(r)[TPhoneStates::Ext] + " " + states->Row(r)[TPhoneStates::StateName] + " "
                     + states->Row(r)[TPhoneStates::Name];
    EXPECT_EQ(order, QStringList({"1001 " + U("통화중 박지성"), "105 " + U("걸려옴 이민수"),
                                  "201 " + U("대기중 김영희")}));
    // Row 1 is extension 105 after sorting, the one whose notice carried a number.
    EXPECT_EQ(states->Row(1)[TPhoneStates::Cid], "0312223333");
    EXPECT_FALSE(window.sbDelete->isVisible());
}

} // namespace

namespace {

// The device kind 13 of cti.ini starts the phone link when telephony starts, dials through
// it, shows and writes the phone's rings and takes it down when telephony stops.
// Telephony started from cti.ini as on an IP-phone PC (device kind 13) whose phone is
// `phone`, extension 201; null, with the failure added, when it cannot start.
TTelephonySubsystem *StartPhoneTelephony(const PhonePeer &phone, int phoneView)
{
    // Starts from a copy of the current settings, so the values not named below are written back
    // as they were.
    CtiSettings cti = Dm->CtiSettings;
    cti.autorun = 1;
    cti.device_offset = 13;
    cti.cti_phone_view = phoneView;
    cti.voip_moimstone_ip = phone.Address();
    cti.voip_moimstone_port = phone.PortText();
    cti.voip_moimstone_password = QString::fromLatin1(phone.password);
    cti.cti_keyphoneno = QStringLiteral("201");
    // Telephony reads cti.ini when it starts, so the file has to be written before StartCti.
    // Failures are added by hand because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
    if (!SaveCtiSettings(cti)) {
        ADD_FAILURE() << "cti.ini was not written";
        return nullptr;
    }
    TTelephonySubsystem *subsystem = TelephonySubsystem();
    if (!subsystem) {
        ADD_FAILURE() << "no telephony subsystem";
        return nullptr;
    }
    // Must be set before StartCti opens the link, so that it listens on the loopback address.
    subsystem->Phone()->ListenAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    Telephony().StartCti();
    return subsystem;
}

TEST_F(PhonePanelTest, TelephonyRunsThePhoneLinkOfItsSettings)
{
    // A second phone on its own address, apart from the fixture's, so its counters show the link
    // that telephony started and not the fixture's.
    PhonePeer phone(QStringLiteral("127.0.0.12"));
    TTelephonySubsystem *subsystem = StartPhoneTelephony(phone, Dm->CtiSettings.cti_phone_view);
    ASSERT_NE(subsystem, nullptr);
    // Waits for the registration before dialling, since the call has to go through a registered
    // phone.
    ASSERT_TRUE(PhonePeer::WaitFor([&] { return phone.registrations == 1; }));
    EXPECT_TRUE(subsystem->Dial(QStringLiteral("02-123-4567")));
    ASSERT_TRUE(PhonePeer::WaitFor([&] { return !phone.Requests("INVITE").isEmpty(); }));
    EXPECT_EQ(phone.Requests("INVITE").first().packet.Text(PhoneField::DIAL), "021234567");
    // The contact keeps the number in its formatted form while the phone reports bare digits, so
    // the look-up has to match the two.
    AddContact("A7", U("홍길동"), U("한빛상사"), QString(), ReformPhoneNumber("0312345678"));
    // Counted before the ring: one more acknowledgement than this means that the link has taken
    // the ring notice.
    const qsizetype acks = phone.acks.size();
    phone.Ring(QStringLiteral("0312345678"), QStringLiteral("call-000777"));
    ASSERT_TRUE(PhonePeer::WaitFor([&] { return phone.acks.size() > acks; }));
    // The contact look-up finishes after the acknowledgement, so the name and the call record are
    // checked only once it has settled.
    ASSERT_TRUE(SettleLookups());
    // The telephony start made the main window's front, which the engine now shows on.
    ASSERT_NE(CtiFront(), nullptr);
    EXPECT_EQ(CtiFront()->labTel->text(), ReformPhoneNumber("0312345678"));
    EXPECT_EQ(CtiFront()->labName->text(), U("홍길동"));
    // The call's row is found by the phone's call id and must carry the id of the matched contact.
    EXPECT_EQ(Scalar("SELECT ADDROID FROM CTI WHERE CALLERSID = 'call-000777'").toString(), "A7");
    EXPECT_EQ(CtiFront()->labState->text(), U("전화가 걸려 왔습니다."));
    CloseAllPopups();
    Telephony().StopCti();
    // Stopping telephony must also close the phone link's sender.
    EXPECT_FALSE(subsystem->Phone()->IsSenderOpen());
}

} // namespace

namespace {

// The phone panel as telephony starts it on an IP-phone PC: the dial box waits empty, and a
// ringing caller reaches it with the caller panel.
TEST_F(PhonePanelTest, PanelStartsEmptyAndShowsTheRingingCaller)
{
    PhonePeer phone(QStringLiteral("127.0.0.13"));
    TTelephonySubsystem *subsystem = StartPhoneTelephony(phone, 1);
    ASSERT_NE(subsystem, nullptr);
    Telephony().ArrangeCtiPanel(); // as the main window does once it stands
    ASSERT_TRUE(PhonePeer::WaitFor([&] { return phone.registrations == 1; }));
    // The fixture's own panel is a TPhonePanel too, so it is skipped; what is left is the one that
    // telephony created. allWidgets also covers panels placed inside another window.
    TPhonePanel *shown = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *p = qobject_cast<TPhonePanel *>(w); p && p != panel.get())
            shown = p;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->cbTellist->currentText(), "");
    // "전화걸기" with nothing typed dials nothing.
    shown->sbHangon->click();
    // Gives a wrong INVITE time to arrive before the test claims that there was none.
    PhonePeer::Settle(200);
    EXPECT_TRUE(phone.Requests("INVITE").isEmpty());

    AddContact("A8", U("김철수"), U("두리상사"), QString(), ReformPhoneNumber("0312345678"));
    // Set before the ring, because the look-up that the ring starts is to bring this value to the
    // panel.
    Exec("UPDATE ADDR SET CONCERN1 = ? WHERE OID = 'A8'", {U("거래처")});
    const qsizetype acks = phone.acks.size();
    phone.Ring(QStringLiteral("0312345678"), QStringLiteral("call-000888"));
    ASSERT_TRUE(PhonePeer::WaitFor([&] { return phone.acks.size() > acks; }));
    EXPECT_EQ(shown->labMode->text(), U("수신"));
    // The caller's look-up answers off the window's thread: on a busy machine a moment later.
    EXPECT_TRUE(PhonePeer::WaitFor([&] { return shown->labName2->text() == U("김철수"); }, 3000))
        << shown->labName2->text().toStdString();
    // The company and the category belong to the same contact as the name, so the wait for the
    // name covers them as well.
    EXPECT_EQ(shown->labOffice2->text(), U("두리상사"));
    EXPECT_EQ(shown->labConcern2->text(), U("거래처"));
    // The ringing number is put into the dial box in its formatted form, and also at the top of
    // its list.
    EXPECT_EQ(shown->cbTellist->currentText(), ReformPhoneNumber("0312345678"));
    EXPECT_EQ(shown->cbTellist->itemText(0), ReformPhoneNumber("0312345678"));
    CloseAllPopups();
    Telephony().StopCti();
}

} // namespace
