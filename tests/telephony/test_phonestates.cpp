// The extension states: order of the rows, what each notice fills in, the caller look-ups
// for pick-up, transfer and withheld numbers, and the clearing timer, on a fake clock.
#include "telephony/ipphone/Unphonestates.h"

#include "PhonePeer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Feeds notify packets into one state table and reads the resulting rows back by extension. Notice
// stands in for the phone's message, Cell looks at what the table made of it, and the Take...
// calls ask the table for a caller the way an answering extension would. Rows build up within a
// test, so later steps depend on what earlier notices and look-ups left behind. Time moves only
// through the fake clock that the fixture and the table share.
class PhoneStatesTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakePhoneClock> clock = std::make_shared<FakePhoneClock>(QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0)));
    // Must stay below clock: members are initialised in declaration order, and the table is built
    // from that pointer.
    TPhoneStates states{clock};

    void Notice(const QString &ext, const QString &word, const QString &dial = QString(), const QString &sms = QString(),
                const QString &smsNum = QString())
    {
        PhonePacket p;
        p.Set(PhoneField::COMMAND, "BC_NOTIFY");
        p.Set(PhoneField::SUBCOMMAND, word);
        p.Set(PhoneField::DISPLAY, ext);
        p.Set(PhoneField::DIAL, dial);
        p.Set(PhoneField::SMSMESSAGE, sms);
        p.Set(PhoneField::SMSSENDNUM, smsNum);
        states.UpdateExtension(p);
    }
    // Searches by text each time because a new extension can sort in ahead of others and shift
    // their row numbers. Gives -1 when the extension has no row.
    int RowOf(const QString &ext) const
    {
        for (int r = 0; r < states.Rows(); ++r)
            if (states.Row(r)[TPhoneStates::Ext] == ext)
                return r;
        return -1;
    }
    // The extension must already have a row: RowOf's -1 is passed on to Row unchecked.
    QString Cell(const QString &ext, int column) const { return states.Row(RowOf(ext))[column]; }
};

TEST_F(PhoneStatesTest, RowsSortAsTextAndUpdateInPlace)
{
    Notice("201", "IDLE");
    Notice("105", "IDLE");
    Notice("1001", "IDLE");
    Notice("105", "TALK");
    Notice("", "TALK"); // names no extension
    QStringList order;
    for (int r = 0; r < states.Rows(); ++r)
        order << states.Row(r)[TPhoneStates::Ext];
    // Text order compares character by character, so 1001 precedes 105 at the third one, 0 against
    // 5. Five notices leave three rows: the second for 105 updates its row.
    EXPECT_EQ(order, QStringList({"1001", "105", "201"}));
    EXPECT_EQ(Cell("105", TPhoneStates::Cmd), "TALK");
    EXPECT_EQ(Cell("105", TPhoneStates::Bcmd), "TALK");
}

TEST_F(PhoneStatesTest, StateNames)
{
    // " talk " shows that case and surrounding blanks are ignored, and "busy" that a word without
    // a name of its own comes back in capitals.
    const struct
    {
        const char *word;
        const char *name;
    } cases[] = {{"IDLE", "대기중"},   {" talk ", "통화중"},  {"RINGING", "벨울림"}, {"CFA_SET", "착신전환"},
                 {"DIALING", "걸기중"}, {"DISCONNECT", "끊김"}, {"RECEIVE", "걸려옴"}, {"busy", "BUSY"}};
    for (const auto &c : cases)
        EXPECT_EQ(TPhoneStates::GetStateName(c.word), QString::fromUtf8(c.name)) << c.word;
    // For ALIVE the state is taken from the SMSSENDNUM field and the number from SMSMESSAGE, so
    // the row shows DIALING and not ALIVE.
    Notice("300", "ALIVE", QString(), "0311112222", "DIALING");
    EXPECT_EQ(Cell("300", TPhoneStates::StateName), QString::fromUtf8("걸기중"));
    EXPECT_EQ(Cell("300", TPhoneStates::Cmd), "DIALING");
    EXPECT_EQ(Cell("300", TPhoneStates::TelNo), "0311112222");
}

TEST_F(PhoneStatesTest, RingFillsTheCallerOrTheHeldOutsideCaller)
{
    Notice("101", "RECEIVE", "1234");
    EXPECT_EQ(Cell("101", TPhoneStates::Cid), "1234");
    // 102 took an outside call and holds it for transfer.
    Notice("102", "RECEIVE", "0319998888");
    Notice("102", "THOLD");
    clock->Advance(60000);
    Notice("103", "RECEIVE", "1020000000");
    // 103 rang with 1020000000 but shows the number held on 102. The hold is used up by this: 102
    // loses both its caller and its Bcmd.
    EXPECT_EQ(Cell("103", TPhoneStates::Cid), "0319998888");
    EXPECT_EQ(Cell("102", TPhoneStates::Cid), "");
    EXPECT_EQ(Cell("102", TPhoneStates::Bcmd), "");
    // A hold older than five days is not taken.
    Notice("104", "RECEIVE", "0317776666");
    Notice("104", "THOLD");
    clock->Advance(6 * 24 * 3600 * 1000);
    // Nothing is taken, so the number asked about comes back as it was and 104 keeps its caller.
    EXPECT_EQ(states.TakeTransferredCaller("1020000000", "105"), "1020000000");
    EXPECT_EQ(Cell("104", TPhoneStates::Cid), "0317776666");
    // Withheld: only a held row with a real caller counts.
    Notice("106", "RECEIVE", "0315554444");
    Notice("106", "THOLD");
    EXPECT_EQ(states.TakeAnonymousCaller("Anonymous"), "0315554444");
    EXPECT_EQ(states.TakeAnonymousCaller("0212345678"), "0212345678");
}

TEST_F(PhoneStatesTest, PickUpTakesTheRingingExtensionsCallerOnce)
{
    Notice("101", "RECEIVE", "0312223333");
    Notice("101", "DISCONNECT");
    // The caller outlives the DISCONNECT, so a pick-up just after the ringing stops still finds
    // it. Taking it empties the cell, and the next look-up gets its own argument back.
    EXPECT_EQ(states.TakePickedUpCaller(""), "0312223333");
    EXPECT_EQ(Cell("101", TPhoneStates::Cid), "");
    EXPECT_EQ(states.TakePickedUpCaller("none"), "none");
}

TEST_F(PhoneStatesTest, TwoRingingExtensionsGiveTheLaterRowsCaller)
{
    // Both ring; the walk takes the last qualifying row in grid order, whatever rang first.
    Notice("201", "RECEIVE", "0311110000");
    clock->Advance(1000);
    Notice("105", "RECEIVE", "0312220000");
    EXPECT_EQ(states.TakePickedUpCaller(""), "0311110000");
    EXPECT_EQ(Cell("105", TPhoneStates::Cid), "0312220000");
}

TEST_F(PhoneStatesTest, TimerClearsIdleRowsTwoSecondsAfterTheirEnd)
{
    Notice("101", "RECEIVE", "0312223333");
    Notice("101", "DISCONNECT");
    Notice("101", "IDLE");
    Notice("102", "RECEIVE", "0315550000");
    states.StartDisconnectTimer();
    clock->Advance(2000); // end time 2 s old: kept
    EXPECT_EQ(Cell("101", TPhoneStates::Cid), "0312223333");
    // The end is now 4 s old and the row is cleared. 102 is still ringing, so it keeps its number
    // through the same ticks.
    clock->Advance(2000);
    EXPECT_EQ(Cell("101", TPhoneStates::Cid), "");
    EXPECT_EQ(Cell("102", TPhoneStates::Cid), "0315550000");
    EXPECT_TRUE(states.DisconnectTimerActive());
}

TEST_F(PhoneStatesTest, RowsAreCapped)
{
    // Each number is new, so 50 notices arrive after the table is full. Only the row count is
    // checked, not which extensions stayed.
    for (int i = 0; i < TPhoneStates::kMaxRows + 50; ++i)
        Notice(QString::number(10000 + i), "IDLE");
    EXPECT_EQ(states.Rows(), TPhoneStates::kMaxRows);
}

} // namespace
