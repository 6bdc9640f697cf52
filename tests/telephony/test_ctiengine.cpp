// The incoming-call engine, the call log writer and the outgoing-call record on a real copy of
// the database: which rows are written, what the caller panel and the caller list show and
// which pop-up opens, for every branch of a ring.
#include "core/data/Unrowwriter.h"
#include "core/services/Messaging.h"
#include "core/services/OpenWindows.h"
#include "telephony/ami/Unamiparse.h"
#include "telephony/engine/Unctilog.h"

#include "CtiFixture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>

namespace {

// The same number in two shapes: a ring delivers the bare digits, while contacts are stored and
// rows are written in the shown layout. A test that rings with kKnown against a contact saved as
// kKnownShown therefore also exercises the matching between the two.
const char *const kKnown = "01012345678";
const char *const kKnownShown = "010)1234-5678";
const char *const kUnknown = "0215881234";

// The window a ring is expected to open. Known stands for TfrmCtiViewManinfo, Unregistered for
// TfrmCtiViewNoManinfo and Notice for TfrmCtiCallmini; the test counts all three kinds for each
// case, so an extra window fails it as well as a wrong one.
enum class Popup { None, Known, Unregistered, Notice };

// One ring with its surroundings and expected outcome. The defaults describe an open list, pop-up
// mode 1 and one written row, but no pop-up, no caller-list line and a cleared panel, so a case
// has to state those three itself wherever it expects them.
struct RingCase
{
    const char *what;
    const char *number;
    bool listOpen = true;
    bool editorOpen = false;
    bool tray = false;
    int popupMode = 1;
    int maninfoMode = 0;
    int infoSave = 1;
    int autoip = 0;
    int in2inSkip = 1;
    // 'N' asks for no row. The table shows it is honoured while the contact list is open and has
    // no effect while the list is closed.
    char logFlag = ' ';
    int cidMode = 1;
    // The called number that comes with the ring. It matters with cidMode 0, where it is compared
    // with own to decide whether the ring is for this extension.
    const char *callee = "";
    const char *own = "";
    int autoform = 1; // the user's phone layout
    // Expected.
    int rows = 1;
    Popup popup = Popup::None;
    // nullptr is an expectation too: the number of caller-list lines must then stay as it was
    // before the ring.
    const char *listWord = nullptr; // the kind word of the newest caller-list line, if one is added
    const char *panelName = nullptr; // labName after the ring, nullptr: panel stays cleared
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RingCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RingCase &c, std::ostream *os)
{
    *os << c.what;
}

// Starts a case from the defaults. Assigning its result to the shared variable in RingCases() also
// wipes what the previous case had set, so no setting leaks from one entry into the next.
RingCase Case(const char *what, const char *number)
{
    RingCase c;
    c.what = what;
    c.number = number;
    return c;
}

// The parameter comes in through WithParamInterface because CtiDatabaseTest already brings the
// test base class; TestWithParam would add a second one.
class RingBranches : public CtiDatabaseTest, public ::testing::WithParamInterface<RingCase>
{
};

TEST_P(RingBranches, RowsPanelListAndPopup)
{
    const RingCase c = GetParam();
    // The one contact of this test, so a ring from kKnown finds somebody and the other numbers in
    // the table find nobody.
    AddContact("addr-1", U("홍길동"), U("한국상사"), U(kKnownShown));
    CtiSettings &cti = Dm->CtiSettings;
    cti.cti_popup_mode = c.popupMode;
    cti.maninfo_mode = c.maninfoMode;
    cti.is_info_save = c.infoSave;
    cti.is_autoip = c.autoip;
    cti.cti_is_in2in_skip = c.in2inSkip;
    cti.cti_keyphone_cid_mode = c.cidMode;
    cti.cti_keyphoneno = QString::fromUtf8(c.own);
    tray = c.tray;
    Dm->UserSettings.is_tel_autoform = c.autoform;
    FakeContactList list;
    if (c.listOpen)
        Forms()->frmListdata = &list;
    QWidget editor;
    if (c.editorOpen)
        Forms()->frmEditdata = &editor;
    // Taken before the ring because the checks below compare the change in the number of lines,
    // not an absolute count.
    const int linesBefore = front->cbTel->count();

    // A look-up may answer after the ring handler has returned, so rows, windows and labels are
    // compared after this call and not straight after the ring.
    RingAndSettle(Ring(QString::fromUtf8(c.number), QString::fromUtf8(c.callee), c.logFlag));

    EXPECT_EQ(Rows(), c.rows) << c.what;
    EXPECT_EQ(Open<TfrmCtiViewManinfo>().size(), c.popup == Popup::Known ? 1 : 0) << c.what;
    EXPECT_EQ(Open<TfrmCtiViewNoManinfo>().size(), c.popup == Popup::Unregistered ? 1 : 0) << c.what;
    EXPECT_EQ(Open<TfrmCtiCallmini>().size(), c.popup == Popup::Notice ? 1 : 0) << c.what;
    if (c.listWord) {
        ASSERT_EQ(front->cbTel->count(), linesBefore + 1) << c.what;
        EXPECT_TRUE(front->cbTel->itemText(0).startsWith(U(c.listWord))) << c.what;
    } else {
        EXPECT_EQ(front->cbTel->count(), linesBefore) << c.what;
    }
    // Qt compares a null QString equal to an empty one, so a cleared label satisfies the nullptr
    // case.
    EXPECT_EQ(front->labName->text(), c.panelName ? U(c.panelName) : QString()) << c.what;
    if (c.maninfoMode == 1 && c.popup == Popup::None && c.listWord && U(c.listWord) == U("수신")) {
        EXPECT_TRUE(list.shown.isEmpty()) << "the fake list is not the contact list";
    }
    // The editor is a local widget; the shared pointer must be cleared before the widget is
    // destroyed at the end of this scope.
    Forms()->frmEditdata = nullptr;
}

// Builds the table of branches. Neighbouring entries often differ in a single setting, so reading
// them in pairs shows what that setting decides: flag N with the list closed and open, six and
// seven characters, own and other extension.
std::vector<RingCase> RingCases()
{
    std::vector<RingCase> v;
    RingCase c;

    c = Case("known caller, list open: known-caller pop-up and a row", kKnown);
    c.popup = Popup::Known, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    c = Case("unknown caller, list open: unregistered-number pop-up", kUnknown);
    c.popup = Popup::Unregistered, c.listWord = "미확", c.panelName = "미확인";
    v.push_back(c);

    c = Case("withheld number: not searched, unregistered pop-up", "anonymous");
    c.popup = Popup::Unregistered, c.listWord = "미확", c.panelName = "미확인";
    v.push_back(c);

    c = Case("withheld number without the layout is not searched either", "anonymous");
    c.autoform = 0, c.popup = Popup::Unregistered, c.listWord = "미확", c.panelName = "미확인";
    v.push_back(c);

    // With the list closed even a caller who is in the contact book gets just the notice, and the
    // panel is not filled. The row and the caller-list line are still produced.
    c = Case("list closed: the small notice, the panel stays clear", kKnown);
    c.listOpen = false, c.popup = Popup::Notice, c.listWord = "수신";
    v.push_back(c);

    // Here it takes the closed list together with autoip 1 and infoSave 0 to drop the row; the
    // notice and the caller-list line do not depend on saving.
    c = Case("list closed on a CTI-server client without saving: no row", kKnown);
    c.listOpen = false, c.autoip = 1, c.infoSave = 0, c.rows = 0, c.popup = Popup::Notice, c.listWord = "수신";
    v.push_back(c);

    c = Case("list closed, log flag N: the reduced path still writes", kKnown);
    c.listOpen = false, c.logFlag = 'N', c.popup = Popup::Notice, c.listWord = "수신";
    v.push_back(c);

    c = Case("list open, log flag N: no row", kKnown);
    c.logFlag = 'N', c.rows = 0, c.popup = Popup::Known, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    // Saving switched off affects the row alone: pop-up, caller-list line and panel come out as
    // for the first entry of the table.
    c = Case("list open, is_info_save 0: no row", kKnown);
    c.infoSave = 0, c.rows = 0, c.popup = Popup::Known, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    // An open editor suppresses the pop-up and nothing else; the row, the line and the panel are
    // expected as usual.
    c = Case("editor open: no pop-up", kKnown);
    c.editorOpen = true, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    c = Case("pop-up mode 0: never", kUnknown);
    c.popupMode = 0, c.listWord = "미확", c.panelName = "미확인";
    v.push_back(c);

    // The tray flag is set as well, which shows that it does not bring up a window in this mode as
    // long as the contact list is open.
    c = Case("pop-up mode 2 with the list open: none", kKnown);
    c.popupMode = 2, c.tray = true, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    c = Case("in the tray with no list: the notice", kKnown);
    c.listOpen = false, c.tray = true, c.popup = Popup::Notice, c.listWord = "수신";
    v.push_back(c);

    c = Case("maninfo mode 1: no pop-up, the list jumps", kKnown);
    c.maninfoMode = 1, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    // Upper side of the length limit: seven characters count as an outside number and are looked
    // up, while the next entry with six is treated as an extension. Both switch the phone layout
    // off, so their inputs differ in length alone.
    c = Case("seven characters are looked up", "5551234");
    c.autoform = 0, c.popup = Popup::Unregistered, c.listWord = "미확", c.panelName = "미확인";
    v.push_back(c);

    c = Case("six characters are an extension: 내선, no row by default", "555123");
    c.autoform = 0, c.rows = 0, c.panelName = "내선";
    v.push_back(c);

    // An internal call fills the panel with its own word but adds no caller-list line, even when
    // in2inSkip 0 makes it write a row.
    c = Case("extension with logging of internal calls: a row of its own", "1234");
    c.in2inSkip = 0, c.rows = 1, c.panelName = "내선";
    v.push_back(c);

    c = Case("extension with the list closed: nothing at all", "1234");
    c.listOpen = false, c.in2inSkip = 0, c.rows = 0;
    v.push_back(c);

    // First of three entries for cidMode 0. A callee without digits cannot be compared with the
    // own extension and the ring is accepted; "2-01" and "201" count as the same extension; "202"
    // against "201" drops the ring before any row, line, panel text or pop-up.
    c = Case("answer mode 0, callee without digits: handled", kKnown);
    c.cidMode = 0, c.own = "201", c.callee = "pbx", c.popup = Popup::Known, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    c = Case("answer mode 0, own extension called: handled", kKnown);
    c.cidMode = 0, c.own = "2-01", c.callee = "201", c.popup = Popup::Known, c.listWord = "수신", c.panelName = "홍길동";
    v.push_back(c);

    c = Case("answer mode 0, another extension called: dropped", kKnown);
    c.cidMode = 0, c.own = "201", c.callee = "202", c.rows = 0;
    v.push_back(c);

    // The quote would end a string literal and % or _ would act as wildcards if the number were
    // pasted into the SQL text. One row and the unregistered pop-up show that it went through as
    // plain data.
    c = Case("a caller id with quotes and wildcards is only a value", "01'0%_1234");
    c.popup = Popup::Unregistered, c.listWord = "미확", c.panelName = "미확인";
    v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, RingBranches, ::testing::ValuesIn(RingCases()), NameFromWhat());

// Two contacts share one number, so the pop-up shows one of them and counts the rest: two matches
// less the one shown gives "(외 1명)".
TEST_F(CtiDatabaseTest, KnownCallerRowAndPopupHoldTheContact)
{
    AddContact("addr-1", U("홍길동"), U("한국상사"), U(kKnownShown));
    AddContact("addr-2", U("김철수"), U("대한물산"), U(kKnownShown));
    Forms()->frmListdata = new FakeContactList;
    RingAndSettle(Ring(kKnown, "201"));
    const auto popups = Open<TfrmCtiViewManinfo>();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->mmledTel->text(), U(kKnownShown));
    EXPECT_EQ(popups[0]->labEtc_number->text(), U("(외 1명)"));
    EXPECT_EQ(popups[0]->labMsg->text(), U("걸려온 전화번호와  일치하는 자료가 있습니다."));
    // The key of the row this ring wrote; the queries below use it to check the stored row against
    // what the windows show.
    const QString oid = Dm->CurrentCallRecord.OID;
    EXPECT_EQ(Scalar("SELECT TELNO FROM CTI WHERE OID = ?", {oid}).toString(), U(kKnownShown));
    EXPECT_EQ(Scalar("SELECT SUBAL FROM CTI WHERE OID = ?", {oid}).toString(), U("수신"));
    // Just checked for being filled: either contact may be the one taken first, and the test does
    // not fix which.
    EXPECT_FALSE(Scalar("SELECT ADDROID FROM CTI WHERE OID = ?", {oid}).toString().isEmpty());
    EXPECT_EQ(Scalar("SELECT USERID FROM CTI WHERE OID = ?", {oid}).toString(), "admin");
    // The result of the call is still open while it rings. SetCallResultByOid() and
    // SetCallResultBySid() fill this column later.
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE OID = ?", {oid}).toString(), "");
    EXPECT_EQ(front->cbTel->itemText(0).mid(0, 2), U("수신"));
    EXPECT_TRUE(front->cbTel->itemText(0).contains(U("。홍길동  。한국상사")) || front->cbTel->itemText(0).contains(U("。김철수")));
    delete static_cast<FakeContactList *>(Forms()->frmListdata);
}

// With forced writes every transaction start costs the file a synchronous write of its header
// page before the pop-up comes up: once the look-up's connection has answered one ring, a known
// caller's ring reads in the transaction the look-up keeps open and starts one, for its row.
// A transaction that someone else holds open on the reading connection is used, not ended.
TEST_F(CtiDatabaseTest, KnownCallerRingTakesOneTransactionToReadAndOneToWrite)
{
    AddContact("addr-1", U("홍길동"), U("한국상사"), U(kKnownShown));
    // This contact is there for the warm-up ring, so that the measured ring is about a different
    // caller and cannot profit from an earlier answer for the same number.
    AddContact("addr-2", U("김철수"), U("대한물산"), U("02)3456-7890"));
    auto *list = new FakeContactList;
    Forms()->frmListdata = list;
    // Firebird numbers transactions in rising order, so the difference of two readings tells how
    // many were started in between. Each reading runs in a transaction of its own and has to be
    // subtracted once.
    auto transactionId = [&] { return Scalar("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE").toLongLong(); };
    // Warm-up: the look-up's connection answers its first ring here, so the cost of opening it and
    // its lasting transaction stays out of the count.
    RingAndSettle(Ring("0234567890", "201"));
    ASSERT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    CloseAllPopups();
    // The row of the warm-up ring must be on disk before the first reading, or its write would be
    // charged to the measured ring.
    ASSERT_TRUE(Dm->RowWriter().Flush(10000));
    const qint64 before = transactionId();
    // Calls the handler directly instead of RingAndSettle(), because the next check needs the
    // state between the ring and the settled look-up: an unregistered pop-up at that moment means
    // the answer is still on its way.
    OnCtiRing(nullptr, Ring(kKnown, "201"));
    // A look-up that answers after the ring's short wait names the row in a write of its own.
    const bool late = !Open<TfrmCtiViewNoManinfo>().isEmpty();
    // Look-ups first, then the flush: a late answer adds a write of its own, which a flush done
    // earlier would miss.
    ASSERT_TRUE(SettleLookups());
    ASSERT_TRUE(Dm->RowWriter().Flush(10000));
    const qint64 after = transactionId();
    ASSERT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0]->labName->text(), U("홍길동"));
    // Example: a first reading of 100, one row written in 101 and a second reading of 102 give 102
    // - 100 - 1 = 1. A late answer is allowed one more for naming the row.
    EXPECT_LE(after - before - 1, late ? 2 : 1) << "transactions started by one ring";

    CloseAllPopups();
    // Plays the part of someone else who holds a transaction on the reading connection. The
    // rollback further down can succeed only if the ring has left it open.
    ASSERT_TRUE(Dm->fdbAddr.transaction());
    RingAndSettle(Ring(kKnown, "201"));
    ASSERT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0]->labName->text(), U("홍길동"));
    EXPECT_TRUE(Dm->fdbAddr.rollback()) << "the ring ended a transaction it did not begin";
    // One row each for the warm-up, the measured ring and the last ring. The last row outlives the
    // rollback, so it was not written inside the transaction opened here.
    EXPECT_EQ(Rows(), 3);
    delete list;
}

// The look-up keeps its statement prepared and a read-only transaction open between rings: a
// contact saved, changed or removed since, on another connection, is seen so by the next ring,
// and a change of the contact table's columns (another PC's upgrade) is not refused for it.
TEST_F(CtiDatabaseTest, AKeptLookUpSeesEveryChangeSinceAndLetsTheTableBeChanged)
{
    AddContact("addr-1", U("홍길동"), U("한국상사"), U(kKnownShown));
    auto *list = new FakeContactList;
    Forms()->frmListdata = list;
    // Rings once and returns the name on the known-caller pop-up, or an empty string when there is
    // none. It closes the pop-ups because a ring that finds one open gets the small notice
    // instead, and the following call would then read no name.
    auto ringName = [&](const QString &number) {
        RingAndSettle(Ring(number, "201"));
        const auto known = Open<TfrmCtiViewManinfo>();
        const QString name = known.isEmpty() ? QString() : known[0]->labName->text();
        CloseAllPopups();
        return name;
    };
    // This first ring also puts the kept statement and transaction in place; without it the
    // changes below would not be tested against a look-up that is already holding them.
    EXPECT_EQ(ringName(kKnown), U("홍길동"));
    AddContact("addr-2", U("김철수"), U("대한물산"), U("02)3456-7890"));
    EXPECT_EQ(ringName("0234567890"), U("김철수")) << "a contact saved since";
    Exec("UPDATE ADDR SET NAME = ? WHERE OID = 'addr-1'", {U("홍길순")});
    EXPECT_EQ(ringName(kKnown), U("홍길순")) << "a contact changed since";
    Exec("DELETE FROM ADDR WHERE OID = 'addr-2'");
    EXPECT_EQ(ringName("0234567890"), QString()) << "a contact removed since";
    Exec("ALTER TABLE ADDR ADD KEPT_PROBE INTEGER");
    // Reads the system table to prove that the column really arrived, so the ring after it runs
    // against the changed table.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ADDR' "
                     "AND RDB$FIELD_NAME = 'KEPT_PROBE'").toInt(), 1);
    EXPECT_EQ(ringName(kKnown), U("홍길순")) << "after the table was changed";
    delete list;
}

// Covers a call that comes in while the pop-up of an earlier one is still open. It gets a row and
// the notice, but the current call record and the open pop-up stay with the first caller.
TEST_F(CtiDatabaseTest, SecondRingWhileAPopupIsOpenGetsTheNoticeAndKeepsTheCurrentCall)
{
    auto *list = new FakeContactList;
    Forms()->frmListdata = list;
    RingAndSettle(Ring(kUnknown));
    ASSERT_EQ(Open<TfrmCtiViewNoManinfo>().size(), 1);
    const QString first = Dm->CurrentCallRecord.OID;
    RingAndSettle(Ring("0319998888"));
    EXPECT_EQ(Open<TfrmCtiCallmini>().size(), 1);
    EXPECT_EQ(Dm->CurrentCallRecord.OID, first);
    EXPECT_EQ(Rows(), 2);
    // "신규등록" hands the number on to the list for a new contact.
    Open<TfrmCtiViewNoManinfo>()[0]->bcmdNew->click();
    ASSERT_EQ(list->created.size(), 1);
    // The number of the first ring, 0215881234, in the shown layout: the second ring did not
    // replace what the open pop-up hands on.
    EXPECT_EQ(list->created[0].TEL3, QStringLiteral("02)1588-1234"));
    delete list;
}

// Hang-up is told apart by the outgoing record: with none pending EndCurrentCall() leaves the call
// alone, with one pending it writes the duration and clears both records.
TEST_F(CtiDatabaseTest, HangupClosesTheRowOfADialledCallOnly)
{
    CurrentCallRecord &call = Dm->CurrentCallRecord;
    NewCallRecord(call, U("수신"));
    call.TELNO = QStringLiteral("010)1111-2222");
    // The row has to exist first, as closing it later updates the duration in this same row.
    ASSERT_TRUE(WriteCallLog(call, kCallLogInsert));
    // An incoming call not dialled from here: nothing written, the call stays.
    EndCurrentCall();
    EXPECT_EQ(Dm->CurrentCallRecord.OID, call.OID);
    // A pending outgoing call: the row is closed and both records are cleared.
    const QString oid = call.OID;
    // Moves the start 42 seconds back so that the duration is a known value without waiting. The
    // check allows one second either way for the clock moving on between this line and the
    // hang-up.
    call.CSTIME = QDateTime::currentDateTime().addSecs(-42).toString("yyyy-MM-dd HH:mm:ss");
    NewCallRecord(Dm->OutgoingCallRecord, U("걸기"));
    EndCurrentCall();
    EXPECT_TRUE(Dm->CurrentCallRecord.OID.isEmpty());
    EXPECT_TRUE(Dm->OutgoingCallRecord.OID.isEmpty());
    EXPECT_NEAR(Scalar("SELECT CTIMES FROM CTI WHERE OID = ?", {oid}).toDouble(), 42, 1);
}

// Takes the call log writer through its insert, recording and close modes, with one record after
// another on the same table; the row counts further down include the rows of the earlier steps.
TEST_F(CtiDatabaseTest, CallLogWriterModes)
{
    // With this on the writer puts in a DDNAME of its own, so the text set in the record below
    // must not reach the table.
    Dm->UserSettings.is_ddname_autoadd = 1;
    CurrentCallRecord r;
    NewCallRecord(r, U("수신"));
    // The surrounding blanks must be gone in the stored value.
    r.TELNO = QStringLiteral("  010)1234-5678 ");
    r.CALLER = QStringLiteral("010)1234-5678");
    r.CALLEE = QStringLiteral("010)1234-5678");
    r.NAME = U("O'Brien 홍");
    r.DDNAME = U("무시됨");
    r.RFSIZE = 1234;
    ASSERT_TRUE(WriteCallLog(r, kCallLogInsert));
    EXPECT_EQ(Scalar("SELECT TELNO FROM CTI WHERE OID = ?", {r.OID}).toString(), "010)1234-5678");
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE OID = ?", {r.OID}).toString(), U("O'Brien 홍"));
    EXPECT_EQ(Scalar("SELECT DDNAME FROM CTI WHERE OID = ?", {r.OID}).toString(), U("관리자"));
    EXPECT_EQ(Scalar("SELECT CALLEE FROM CTI WHERE OID = ?", {r.OID}).toString(), "010)1234-5678");
    EXPECT_EQ(Scalar("SELECT RFSIZE FROM CTI WHERE OID = ?", {r.OID}).toInt(), 1234);
    EXPECT_EQ(Scalar("SELECT CIDOID FROM CTI WHERE OID = ?", {r.OID}).toString(), "");
    // The comparison with '' also proves that the column is not NULL, since in SQL a NULL would
    // not satisfy it.
    EXPECT_EQ(Rows("ADDROID = ''"), 1);

    // The same key again (another PC took it in the same second): retried with a fresh key,
    // and the later updates of this row's key follow it there, not to the other PC's row.
    CurrentCallRecord clash = r;
    ASSERT_TRUE(WriteCallLog(clash, kCallLogInsert));
    // The update has to land on the second row. Had it gone by the clashing key to the first one,
    // the check on r.OID below would find a result there.
    ASSERT_TRUE(SetCallResultByOid(clash.OID, U("부재")));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Rows("GUBUN = ?", {U("부재")}), 1);
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE OID = ?", {r.OID}).toString(), "");

    // A recording row without a start time takes the recording time.
    CurrentCallRecord rec;
    rec.OID = QStringLiteral("rec-1");
    // Ties the recording to the row of the call it belongs to; in the plain insert above this
    // column stayed empty.
    rec.CIDOID = r.OID;
    ASSERT_TRUE(WriteCallLog(rec, kCallLogRecording));
    // The writer completes the caller's record in memory and not just the table, so code that goes
    // on using rec sees the start time and the kind that were stored.
    EXPECT_EQ(rec.CSTIME, rec.RSTIME);
    EXPECT_EQ(rec.GUBUN, U("녹취"));
    EXPECT_EQ(Scalar("SELECT CIDOID FROM CTI WHERE OID = 'rec-1'").toString(), r.OID);
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE OID = 'rec-1'").toString(), U("녹취"));

    // Closing without a call writes nothing.
    CurrentCallRecord none;
    // A record without a key counts as nothing to close and is reported as success, not as a
    // failure.
    EXPECT_TRUE(WriteCallLog(none, kCallLogClose));
    EXPECT_EQ(Rows("CTIMES > 0"), 0);
}

// Row a carries its call id on the caller side and row b on the callee side, so both halves of the
// match are used. The id of b contains SQL text that would make the condition true for every row
// if it were not passed as a value, and row a would then change too.
TEST_F(CtiDatabaseTest, ResultsAndRecordingsAreMarkedByCallIdAsValues)
{
    Exec("INSERT INTO CTI (OID, CALLERSID, CALLERCHANNEL, CALLEESID, CALLEECHANNEL, GUBUN, ADDROID) "
         "VALUES ('a', ?, 'sip/trunk-1', '', '', '', '')",
         {"170.1"});
    Exec("INSERT INTO CTI (OID, CALLERSID, CALLERCHANNEL, CALLEESID, CALLEECHANNEL, GUBUN, ADDROID) "
         "VALUES ('b', 'x', 'y', ?, 'sip/201-2', '', '')",
         {"170.1' OR '1'='1"});
    EXPECT_TRUE(SetCallResultBySid("170.1", U("통화")));
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE OID = 'a'").toString(), U("통화"));
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE OID = 'b'").toString(), "");
    EXPECT_TRUE(SetCallResultBySid("170.1' OR '1'='1", U("부재")));
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE OID = 'a'").toString(), U("통화"));
    // A recording is matched by call id and channel together, and of the path just the file name
    // is stored.
    EXPECT_TRUE(SetCallRecFileBySid("170.1' OR '1'='1", "sip/201-2", "/x/y/20260101_101010.010.201.wav"));
    EXPECT_EQ(Scalar("SELECT RECFILE FROM CTI WHERE OID = 'b'").toString(), "20260101_101010.010.201.wav");
    EXPECT_EQ(Scalar("SELECT RECFILE FROM CTI WHERE OID = 'a'").toString(), "");
}

// The cases show the arguments at work: with 0 as the second one contacts are counted, with 1 the
// rows of the call log, and the third limits the age in days, where 0 means no limit. "FOUND"
// needs at least two.
TEST_F(CtiDatabaseTest, EarlierCallsCountTwoOrMore)
{
    AddContact("c1", U("갑"), "", "010)1234-5678");
    EXPECT_EQ(CheckEarlierCalls("010)1234-5678", 0, 0), "NOTFOUND"); // one contact only
    // The second contact holds the number in a different phone column from the first, and the two
    // are still counted together.
    AddContact("c2", U("을"), "", "", "010)1234-5678");
    EXPECT_EQ(CheckEarlierCalls("010)1234-5678", 0, 0), "FOUND");
    EXPECT_EQ(CheckEarlierCalls("010)1234-56%", 0, 0), "NOTFOUND"); // a wildcard is a character
    AddCall("k1", "02)555-0000");
    AddCall("k2", "02)555-0000");
    // Puts both calls far in the past, so they count without an age limit and drop out with one of
    // 30 days.
    Exec("UPDATE CTI SET CSTIME = '2001-01-01 00:00:00'");
    EXPECT_EQ(CheckEarlierCalls("02)555-0000", 1, 0), "FOUND");
    EXPECT_EQ(CheckEarlierCalls("02)555-0000", 1, 30), "NOTFOUND");
}

// Where the contact book keeps phone search keys, the look-up uses them and returns the same
// rows as the plain condition.
TEST_F(CtiDatabaseTest, PhoneSearchKeysNarrowTheLookupToTheSameRows)
{
    AddContact("k1", U("갑"), "", "010)1234-5678");
    AddContact("k2", U("을"), "", "", "02)1234-5678");
    AddContact("k3", U("병"), "", "010)5555-1234");
    AddContact("k4", U("정"), "", "010)1234-5678"); // its keys are missing below
    // Runs a condition with its values bound in the order the condition lists them. The sorting
    // makes the result comparable with the expected lists below.
    auto found = [&](const SqlCondition &c) {
        QSqlQuery q(db);
        q.prepare("SELECT OID FROM ADDR WHERE " + c.where + " ORDER BY OID");
        for (const QVariant &v : c.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList oids;
        while (q.next())
            oids << q.value(0).toString();
        return oids;
    };
    // The database keeps the keys itself; k4's are taken away to show that the keys decide
    // which rows are candidates.
    Exec("DELETE FROM ADDRSEEK WHERE ADDROID = 'k4'");
    // The numbers cover a match without an area code, one with it, a beginning of a number and no
    // match. "1234-5678" finds k1, k2 and k4, while the 010 in front takes k2 out again.
    const QList<QPair<const char *, QStringList>> cases = {{"1234-5678", {"k1", "k2", "k4"}},
                                                           {"010)1234-5678", {"k1", "k4"}},
                                                           {"5555-1234", {"k3"}},
                                                           {"02)1234", {"k2"}},
                                                           {"9999-0000", {}}};
    for (const auto &[number, rows] : cases) {
        EXPECT_EQ(found(CallerLookupCondition(number)), rows) << number;
        // Both conditions must agree except for k4. Its absence from the second result proves that
        // the keys were really consulted; equal results would also come from a plain scan.
        QStringList keyed = rows;
        keyed.removeAll("k4"); // found through the keys only: k4 has none
        EXPECT_EQ(found(CallerLookupConditionOn(Dm->fdbAddr, number)), keyed) << number;
    }
    // A wildcard in the number is still only a character.
    EXPECT_TRUE(found(CallerLookupConditionOn(Dm->fdbAddr, "010)1234-56%")).isEmpty());
}

// Rows of any table the data module's connection has read one after another (not through an
// index), from the server's own statistics of the attachment.
qint64 SequentialReads()
{
    QSqlDatabase db = Dm->fdbAddr;
    // Firebird keeps the monitoring tables unchanged within a transaction, so repeated readings in
    // one would return the same figure. The result is false when a transaction could not be begun
    // here, and then none is committed below.
    const bool own = db.transaction(); // a fresh snapshot of the statistics
    QSqlQuery q(db);
    q.setForwardOnly(true);
    qint64 reads = -1;
    if (q.exec("SELECT r.MON$RECORD_SEQ_READS FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r "
               "ON r.MON$STAT_ID = a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
        && q.next())
        reads = q.value(0).toLongLong();
    // The query has to be finished before the commit, as an active statement can keep the
    // transaction from ending cleanly.
    q.finish();
    if (own)
        db.commit();
    return reads;
}

// A ring's look-up runs one statement kept on the look-up thread's connection and decides the
// match itself; whatever a number and the contacts' numbers look like, it names the contacts
// the caller condition names, first and further, the first time and with the statement kept.
TEST_F(CtiDatabaseTest, RingLookupNamesTheContactsTheCallerConditionNames)
{
    // Different ways to write a number: with dashes, as bare digits, with the country code in two
    // forms, one digit too long and with a wildcard character. The last contact has no number here
    // and gets one in a fax column below.
    const struct
    {
        const char *oid;
        const char *hphone;
        const char *tel1;
    } contacts[] = {{"dashes", "010-1234-5678", ""},       {"plain", "01012345678", ""},
                    {"intl", "+82 10-7777-1111", ""},       {"intl00", "", "0082 2 588 1234"},
                    {"office", "", "02)555-0101"},           {"longer", "010-1234-56789", ""},
                    {"wild", "010)1234-56%", ""},            {"fax", "", ""}};
    for (const auto &c : contacts)
        AddContact(QString::fromLatin1(c.oid), QStringLiteral("N-") + QString::fromLatin1(c.oid), QString(),
                   QString::fromLatin1(c.hphone), QString::fromLatin1(c.tel1));
    Exec(QStringLiteral("UPDATE ADDR SET FAX2 = '031-222-3333' WHERE OID = 'fax'"));
    // Includes near misses: "0315550101" ends like the office number but has another area code,
    // and "010)1234-567" is one digit short of "dashes".
    const char *numbers[] = {"010)1234-5678", "01012345678", "1234-5678",  "010)7777-1111", "+82 10-7777-1111",
                             "02)588-1234",   "025881234",   "02)555-0101", "0315550101",   "031)222-3333",
                             "010)1234-56%",  "01099990000", "010)1234-567"};
    // In the second pass the statement is already prepared from the first, so both the fresh and
    // the kept statement are compared for each number.
    for (int pass = 0; pass < 2; ++pass) {
        for (const char *n : numbers) {
            const QString number = QString::fromLatin1(n);
            SCOPED_TRACE(std::string(n) + (pass ? " (kept statement)" : ""));
            CallerAnswer answer;
            ASSERT_TRUE(WaitForCaller(StartCallerLookup(number), 10000, answer));
            EXPECT_TRUE(answer.reached);
            CustomerSummary want;
            // The expected answer comes from running the caller condition directly on the data
            // module's connection. No value means no contact, an empty list means exactly one and
            // a filled list holds the further ones.
            const std::optional<QStringList> wantOthers =
                FindCustomer(Dm->fdbAddr, QStringLiteral("ADDR"), CallerMatchCondition(Dm->fdbAddr, number), want);
            ASSERT_EQ(answer.others.has_value(), wantOthers.has_value());
            if (!wantOthers)
                continue;
            // Puts the first contact in with the others, so the comparison does not depend on
            // which one was picked as the first.
            QStringList got = *answer.others << answer.summary.NAME;
            QStringList expected = QStringList(*wantOthers) << want.NAME;
            // Several contacts of one number: which of them comes first is the server's order.
            got.replaceInStrings(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
            expected.replaceInStrings(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
            // Cuts each line down to its first word, the name. This works because the names made
            // above, such as "N-dashes", contain no blanks.
            for (QString &line : got)
                line = line.section(u' ', 0, 0);
            for (QString &line : expected)
                line = line.section(u' ', 0, 0);
            got.sort();
            expected.sort();
            EXPECT_EQ(got, expected);
            // With a single match there is no choice of the first contact, so its key and numbers
            // can be compared directly.
            if (wantOthers->isEmpty()) {
                EXPECT_EQ(answer.summary.OID, want.OID);
                EXPECT_EQ(answer.summary.HPHONE, want.HPHONE);
                EXPECT_EQ(answer.summary.TEL1, want.TEL1);
            }
        }
    }
}

// Measures the cost of matching, not just the result: with 800 extra contacts a look-up that went
// through the book row by row would show up in the server's read counter.
TEST_F(CtiDatabaseTest, CallerIsMatchedByDigitsWithoutReadingTheBookRowByRow)
{
    const int bulk = 800;
    // Fills the book in one server-side loop. Contact bulk-42 gets 010-5555-0042, so the numbers
    // run from 0000 to 0799 and share all but their last digits.
    Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                        "INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, SEX) VALUES "
                        "('bulk-' || :I, 'admin', 'HQ', 'N' || :I, '', '010-5555-' || LPAD(:I, 4, '0'), ''); "
                        "I = I + 1; END END").arg(bulk));
    AddContact("dashes", U("김철수"), U("동해물산"), "010-9876-5432");
    // The gauge first: one scan of the book shows up as that many rows.
    const qint64 idle = SequentialReads();
    // Two readings in a row differ by what a reading itself costs; this is taken off each
    // measurement below.
    const qint64 quiet = SequentialReads() - idle; // what reading the statistics costs
    {
        // A pattern with a leading % cannot use an index, which forces the full scan the gauge has
        // to show.
        QSqlQuery scan(Dm->fdbAddr);
        ASSERT_TRUE(scan.exec("SELECT COUNT(*) FROM ADDR WHERE HPHONE LIKE '%9999%'") && scan.next());
        scan.finish();
    }
    const qint64 scanned = SequentialReads();
    // Without this check a counter that stands still would let the limits below pass for the wrong
    // reason.
    ASSERT_GE(scanned - idle, bulk) << idle << " " << quiet << " " << scanned;

    struct LookupCase
    {
        const char *number;
        const char *oid; // "" when no contact is the caller
    };
    const LookupCase cases[] = {{"01098765432", "dashes"},   // found by its digits only
                                {"01055550042", "bulk-42"},  // found by the first look-up
                                {"01011112222", ""},         // nobody's
                                {"0105555004", ""}};         // a part of many contacts' digits
    for (const LookupCase &c : cases) {
        const qint64 before = SequentialReads();
        CurrentCallRecord record;
        CustomerSummary summary;
        std::shared_ptr<CallerLookupJob> late;
        // LookupCaller() waits briefly and hands back the running job if the answer is not there
        // yet. The test then waits for it and applies the answer with TakeCallerAnswer(), so
        // record ends up filled on either path.
        LookupCaller(Ring(QString::fromLatin1(c.number)), nullptr, record, summary, &late);
        if (late) {
            CallerAnswer answer;
            ASSERT_TRUE(WaitForCaller(late, 10000, answer)) << c.number;
            TakeCallerAnswer(QString::fromLatin1(c.number), answer, record, summary);
        }
        const qint64 read = SequentialReads() - before - quiet;
        EXPECT_EQ(record.ADDROID, QString::fromLatin1(c.oid)) << c.number;
        // The limit leaves room for a few rows read along the way but lies far below the 800 rows
        // of a full pass.
        EXPECT_LT(read, 50) << c.number << ": the look-up read " << read << " rows one by one";
    }
    // The count of earlier contacts with the number, which an automatic message on a ring
    // asks for after the pop-up, takes the keys too.
    struct CountCase
    {
        const char *number;
        const char *word;
    };
    // Gives the number a second contact, in another phone column, so the count reaches the two
    // that "FOUND" needs. 010-5555-0042 belongs to one contact and stays at "NOTFOUND".
    AddContact("dashes-2", U("김영희"), U("동해물산"), "", "010-9876-5432");
    const CountCase counts[] = {{"010-9876-5432", "FOUND"}, {"010-5555-0042", "NOTFOUND"}, {"010-1111-2222", "NOTFOUND"}};
    for (const CountCase &c : counts) {
        const qint64 before = SequentialReads();
        EXPECT_EQ(CheckEarlierCalls(QString::fromLatin1(c.number), 0, 0), QString::fromLatin1(c.word)) << c.number;
        const qint64 read = SequentialReads() - before - quiet;
        EXPECT_LT(read, 50) << c.number << ": the count read " << read << " rows one by one";
    }
}

struct PrefixCase
{
    const char *number;
    const char *prefix;
    const char *expected;
};

void PrintTo(const PrefixCase &c, std::ostream *os)
{
    *os << c.number << " less \"" << c.prefix << '"';
}

class OutsidePrefix : public ::testing::TestWithParam<PrefixCase>
{
};

// Passes the dialled number and the configured prefix and compares the number that remains.
TEST_P(OutsidePrefix, IsTakenOff)
{
    const PrefixCase c = GetParam();
    EXPECT_EQ(StripOutsidePrefix(c.number, c.prefix), QString(c.expected));
}

// The prefix is taken off at the front and nowhere else: "0212345678" keeps all its digits with
// prefix "9". In the third entry the number starts with 9 but not with 90, and it loses just the
// 9.
INSTANTIATE_TEST_SUITE_P(Table, OutsidePrefix,
                         ::testing::Values(PrefixCase{"90212345678", "9", "0212345678"},
                                           PrefixCase{"900212345678", "90", "0212345678"},
                                           PrefixCase{"9212345678", "90", "212345678"},
                                           PrefixCase{"0212345678", "9", "0212345678"},
                                           PrefixCase{"0212345678", "", "0212345678"}),
                         [](const ::testing::TestParamInfo<PrefixCase> &info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and wants them unique. An empty prefix is spelled out, and the
                             // prefix keeps the two entries with 0212345678 apart.
                             const std::string prefix = info.param.prefix;
                             return (prefix.empty() ? std::string("NoPrefix") : "Prefix" + prefix) + "_on_"
                                    + info.param.number;
                         });

TEST_F(CtiDatabaseTest, OutgoingCallsRecordAKnownNumberAndAnExtension)
{
    AddContact("addr-1", U("홍길동"), U("한국상사"), U(kKnownShown));
    Dm->CtiSettings.is_info_save = 0; // written whatever it says
    // The 9 dialled for an outside line has to come off before the look-up: 901012345678 becomes
    // 01012345678, which matches the contact.
    Dm->CtiSettings.cti_prenum = QStringLiteral("9");
    CallSides m;
    m.callerId = "201";
    m.calleeId = "901012345678";
    m.callerSid = "170.3";
    m.callerChannel = "sip/201-3";
    ASSERT_TRUE(RecordOutgoingCall("901012345678", m));
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Dm->CurrentCallRecord.TELNO, U(kKnownShown));
    EXPECT_EQ(Dm->CurrentCallRecord.NAME, U("홍길동"));
    // Read before the next call is recorded, because that one passes the same sides and its call
    // id would then no longer single out one row.
    EXPECT_EQ(Scalar("SELECT SUBAL FROM CTI WHERE CALLERSID = '170.3'").toString(), U("걸기"));
    EXPECT_EQ(Scalar("SELECT ADDROID FROM CTI WHERE CALLERSID = '170.3'").toString(), "addr-1");
    EXPECT_TRUE(front->cbTel->itemText(0).startsWith(U("걸기 [")));
    EXPECT_TRUE(front->cbTel->itemText(0).contains(U("홍길동")));

    // Unlike an incoming internal call, a dialled extension gets a caller-list line as well as a
    // row.
    ASSERT_TRUE(RecordOutgoingCall("202", m));
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Dm->CurrentCallRecord.NAME, U("내선"));
    EXPECT_TRUE(front->cbTel->itemText(0).contains(U("내선")));
    EXPECT_EQ(Rows(), 2);
}

TEST_F(CtiDatabaseTest, TrunkTableFromPhonelistGivesTheTitle)
{
    // Inserts the numbers in falling order: p0 gets 02)588-0002 and p2 gets 02)588-0000. Trunks[0]
    // holding the latter shows that the table is ordered by number and not by key or insertion.
    for (int i = 0; i < 3; ++i)
        Exec("INSERT INTO PHONELIST (OID, PHONENUM, TITLE, DOC, ACTIONPHONES) VALUES (?, ?, ?, '', '*')",
             {QString("p%1").arg(i), QString("02)588-000%1").arg(2 - i), U("대표번호 %1").arg(i)});
    front->LoadPhoneList();
    EXPECT_EQ(front->Trunks[0].phonenum, "02)588-0000");
    EXPECT_EQ(front->GetTrunkTitle("02)588-0001"), U("대표번호 1"));
    EXPECT_EQ(front->GetTrunkTitle("02)588-9999"), "");
    // Three rows were loaded, so the entry after them must be empty.
    EXPECT_TRUE(front->Trunks[3].phonenum.isEmpty());
}

} // namespace

namespace {

// Messaging as the engine sees it: records the ring messages it is asked for.
class RingMessages : public MessagingService
{
public:
    // Not owned: the list belongs to the test and has to outlive the registered service.
    QStringList *sent;
    explicit RingMessages(QStringList *out) : sent(out) {}
    bool SendAutoSmsOnRing(const QString &number) override
    {
        *sent << number;
        return true;
    }
};

// One setup of the automatic message switches with the expected message and search word. afterFlag
// matters although no call is answered here, because it alone is reason enough to search for
// earlier calls.
struct RingMessageCase
{
    const char *what;
    int ringFlag;
    int afterFlag;
    int firstCallOnly;
    int earlierRows; // CTI rows of the number before the ring
    bool listOpen;
    bool sent;
    const char *word; // FirstCallWord after the ring
};

} // namespace

TEST_F(CtiDatabaseTest, RingMessageFollowsTheFirstCallRule)
{
    // The two outcomes are separate: the word tells whether earlier calls were searched and found,
    // sent whether a message went out. A caller seen before is left out just when firstCallOnly is
    // set, as the second and third entries show.
    const RingMessageCase cases[] = {
        {"new caller, ring message on", 1, 0, 1, 0, true, true, "NOTFOUND"},
        {"caller seen twice, first callers only", 1, 0, 1, 2, true, false, "FOUND"},
        {"caller seen twice, every caller", 1, 0, 0, 2, true, true, "FOUND"},
        {"ring message off, after-call on: the word is kept", 0, 1, 1, 2, true, false, "FOUND"},
        {"every automatic message off: no search", 0, 0, 1, 2, true, false, ""},
        {"contact list closed: reduced handling sends nothing", 1, 0, 0, 0, false, false, ""},
    };
    for (const RingMessageCase &c : cases) {
        // Each ring may write a row for the same number, which would count as an earlier call in
        // the next case.
        Exec("DELETE FROM CTI");
        for (int i = 0; i < c.earlierRows; ++i)
            AddCall(QStringLiteral("early-%1").arg(i), kKnownShown);
        QStringList sent;
        RegisterMessaging(std::make_unique<RingMessages>(&sent));
        SmsSettings &sms = Dm->SmsSettings;
        sms.autosend_callring.flag = c.ringFlag;
        sms.autosend_callafter.flag = c.afterFlag;
        sms.autosend_ringafter.flag = 0;
        sms.autosend_firstcall = c.firstCallOnly;
        // Searches the call log without an age limit, so the rows added above are what counts. In
        // the first case the ring's own row adds at most one, still short of the two needed for
        // "FOUND".
        sms.autosend_already_seek_mode = 1;
        sms.autosend_already_seek_days = QStringLiteral("0");
        Dm->UserSettings.is_tel_autoform = 1;
        FakeContactList list;
        Forms()->frmListdata = c.listOpen ? &list : nullptr;

        RingAndSettle(Ring(QString::fromUtf8(kKnown)));

        EXPECT_EQ(sent.size(), c.sent ? 1 : 0) << c.what;
        // A failed EXPECT above does not stop the test, and first() on an empty list is not
        // allowed.
        if (c.sent && !sent.isEmpty()) {
            EXPECT_EQ(sent.first(), QString::fromUtf8(kKnownShown)) << c.what;
        }
        // The last two cases expect an empty word right after one that left "FOUND", so a ring
        // must also clear the word of the ring before it.
        EXPECT_EQ(FirstCallWord(), QString::fromUtf8(c.word)) << c.what;
        // The pop-ups, the list pointer and the service are released here because list and sent
        // are locals of this pass, and the globals must not keep pointing at them.
        CloseAllPopups();
        Forms()->frmListdata = nullptr;
        RegisterMessaging(nullptr);
    }
}
