// The caller pop-ups (placement of the small notice as a pure function, closing by time), the
// caller list with its history file, and the jumps from a pop-up or the caller panel into the
// contact list; and the screenshot of the known-caller pop-up.
#include "contacts/Unlistdata.h"
#include "core/data/Undataset.h"
#include "core/services/OpenWindows.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "telephony/ui/Unctihangup.h"

#include "CtiFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <QImage>
#include <QMenu>
#include <QTimer>

namespace {

// The vertical place is counted from the bottom of the whole screen, not of the work area. With
// panels 120 high, notice 1 stands at 1080 - 120 = 960, notice 2 at 1080 - 240 = 840 and notice 3
// at 720. The left edge stays at 1920 - 237 = 1683. Counting from the work area would put the
// first at 920.
TEST(NoticePlacement, EachFurtherNoticeStandsOneHeightAbove)
{
    const QRect screen(0, 0, 1920, 1080), work(0, 0, 1920, 1040);
    const QSize panel(237, 120);
    EXPECT_EQ(NoticePosition(screen, work, panel, 1), QPoint(1683, 960));
    EXPECT_EQ(NoticePosition(screen, work, panel, 2), QPoint(1683, 840));
    EXPECT_EQ(NoticePosition(screen, work, panel, 3), QPoint(1683, 720));
}

// Drives the slide as a timer would, but without waiting. Both the top and the target of one step
// go back in as input to the next, so the loop has to carry the two along or the count of standing
// ticks is lost.
TEST(NoticePlacement, StandsSixSecondsThenSlidesTwoPixelsATickOutOfTheWorkArea)
{
    const QRect work(0, 0, 1920, 1040);
    int top = 960, target = 960 - 120, ticks = 0, firstMove = -1;
    bool done = false;
    // The tick limit turns a slide that doesn't end into a failed check instead of a hanging test.
    while (!done && ticks < 10000) {
        const NoticeStep s = NoticeSlide(top, target, work);
        ++ticks;
        target = s.target;
        done = s.done;
        if (s.top != top && firstMove < 0)
            firstMove = ticks;
        // The top of the finishing step is not taken over, so after the loop it still holds the
        // last position shown, which the check against 1040 relies on.
        if (!done) {
            EXPECT_LE(s.top - top, 2);
            top = s.top;
        }
    }
    EXPECT_EQ(firstMove, 61); // 60 ticks of 100 ms standing still
    EXPECT_TRUE(done);
    EXPECT_GT(top, 1040);
    // Tick 61 moves the notice from 960 to 962. Another (1042 - 962) / 2 = 40 ticks bring it to
    // 1042, the first even position past 1040, and one more reports the end: 102 ticks.
    EXPECT_EQ(ticks, 61 + (1042 - 962) / 2 + 1); // the tick that finds it below the work area ends it
}

// The setting is in seconds and the result in milliseconds, so 12 gives 12000. Zero and negative
// values both give -1, meaning no closing by time, rather than a delay of 0 that would close the
// pop-up at once.
TEST(PopupTime, ZeroKeepsThePopupUntilClosed)
{
    EXPECT_EQ(PopupCloseDelayMs(0), -1);
    EXPECT_EQ(PopupCloseDelayMs(-3), -1);
    EXPECT_EQ(PopupCloseDelayMs(12), 12000);
}

// ---------------------------------------------------------------- caller list

struct NumberCase
{
    const char *line;
    // Empty when no number is to be found in the line.
    const char *number;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the two pointers.
void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << '"' << c.line << '"';
}

class CallerListNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(CallerListNumbers, TakesTheNumberAfterThePhoneSign)
{
    EXPECT_EQ(CallerListNumber(QString::fromUtf8(GetParam().line)), QString::fromUtf8(GetParam().number));
}

// The edges of the table: blanks used to pad a short number are dropped, a line without the phone
// sign gives an empty string, and an overlong number of 22 digits is cut to its first 19.
INSTANTIATE_TEST_SUITE_P(Table, CallerListNumbers,
                         ::testing::Values(NumberCase{"수신 [13 10:20] ☎ 010)1234-5678  。홍길동  。한국상사", "010)1234-5678"},
                                           NumberCase{"미확 [13 10:20] ☎  02)588-1234  。   。 ", "02)588-1234"},
                                           NumberCase{"a line of another form", ""},
                                           NumberCase{"☎ 1", ""}, // shorter than 10 bytes
                                           NumberCase{"기타 [01 00:00] ☎ 0101234567890123456789", "0101234567890123456"}),
                         [](const ::testing::TestParamInfo<NumberCase> &info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores. Two cases expect no number, so these are named after
                             // their line instead; the index is passed along to help tell cases
                             // apart.
                             const QString number = QString::fromUtf8(info.param.number);
                             return number.isEmpty() ? "None_in_" + ParamName(QString::fromUtf8(info.param.line), info.index)
                                                     : "Takes_" + ParamName(number, info.index);
                         });

// Short numbers are padded on the left and long ones cut, while the separators stay even when name
// and company are empty. The finished text then gets its kind and time in front.
TEST(CallerListText, LineLayout)
{
    EXPECT_EQ(FormatCallerListText("201", QString::fromUtf8("내선")), QString::fromUtf8("☎        201  。내선  。 "));
    EXPECT_EQ(FormatCallerListText("010)1234-5678-99999"), QString::fromUtf8("☎ 010)1234-5678-  。   。 ")); // 14 shown
    EXPECT_EQ(CallerListLine(kCallerOutgoing, "x", "13 10:20"), QString::fromUtf8("걸기 [13 10:20] x"));
}

// New lines go in at the top and the oldest falls off the end. Of 1000000 to 1000200, the 201st
// line pushes out 1000000, leaving 1000200 at index 0 and 1000001 at index 199.
TEST_F(CtiDatabaseTest, CallerListKeepsTwoHundredAndItsHistoryFile)
{
    for (int i = 0; i < 201; ++i)
        front->AddCallerListLine(kCallerIncoming, FormatCallerListText(QString::number(1000000 + i), U("홍길동")), "13 10:20");
    EXPECT_EQ(front->cbTel->count(), 200);
    EXPECT_TRUE(front->cbTel->itemText(0).contains("1000200"));
    EXPECT_TRUE(front->cbTel->itemText(199).contains("1000001"));
    front->SaveCallHistory();
    // The history is looked for in the test folder first; if nothing is read there, the path the
    // program itself builds from HistoryFile() is used.
    const QByteArray file = folder->ReadFile("system/history_temp.txt").isEmpty()
                                ? [] {
                                      QFile f(GetExeRelativePath(TCtiFront::HistoryFile()));
                                      f.open(QIODevice::ReadOnly);
                                      return f.readAll();
                                  }()
                                : folder->ReadFile("system/history_temp.txt");
    EXPECT_TRUE(file.contains(ToCp949(U("홍길동")))); // CP949 on disk
    // A second object starts without the lines of the first, so equal lists can only come from the
    // saved file.
    TCtiFront other;
    other.LoadCallHistory();
    EXPECT_EQ(other.CallerListLines(), front->CallerListLines());
    // Deleting asks first.
    SetQuestionAnswerer([](const QString &) { return false; });
    front->nnCti_delete_allClick();
    EXPECT_EQ(front->cbTel->count(), 200);
    SetQuestionAnswerer([](const QString &) { return true; });
    front->nnCti_delete_allClick();
    EXPECT_EQ(front->cbTel->count(), 0);
    // The answerer is set back to empty so that the answer given here doesn't carry over into
    // later tests.
    SetQuestionAnswerer({});
}

TEST_F(CtiDatabaseTest, DialFromTheCallerListIsOffWithoutADialingDevice)
{
    front->AddCallerListLine(kCallerIncoming, FormatCallerListText("010)1234-5678"), "13 10:20");
    front->UpdateDialAction();
    EXPECT_FALSE(front->nnCti_hangup->isEnabled());
    QStringList dialled;
    // The action follows whether a dial function is set, but only once UpdateDialAction runs
    // again. The function records what would have been dialled and reports success.
    front->dial = [&](const QString &n) { dialled << n; return true; };
    front->UpdateDialAction();
    EXPECT_TRUE(front->nnCti_hangup->isEnabled());
    // The number goes through a dial pad, which dials its digits with a dialling device.
    Dm->CtiSettings.device_offset = 16;
    // Left over on purpose from an earlier call: the check further down can only show that the
    // name is reset if there was one to begin with.
    Dm->OutgoingCallRecord.NAME = U("지난 통화");
    QStringList shown;
    // The click below returns only after the pad has closed, so the pad has to be operated from
    // inside its event loop. The timer must be set before the click; it fires once that loop runs.
    QTimer::singleShot(0, [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *pad = qobject_cast<TfrmCtiHangup *>(w); pad && pad->isVisible()) {
                shown << pad->cbTel->currentText() << pad->labName->text() << pad->labState->text();
                pad->OutcomeWaitMs = 50; // the stub dial has no exchange to say how it went
                pad->sbTel->click();
            }
    });
    front->nnCti_hangupClick();
    EXPECT_EQ(shown, QStringList({"010)1234-5678", "..", ".."}));
    // The device gets bare digits, while the call record keeps the number as it was laid out in
    // the list.
    EXPECT_EQ(dialled, QStringList{"01012345678"});
    EXPECT_EQ(Dm->OutgoingCallRecord.TELNO, "010)1234-5678");
    EXPECT_EQ(Dm->OutgoingCallRecord.NAME, U("미확인")) << "no earlier call's contact on this one";
    EXPECT_EQ(Dm->OutgoingCallRecord.SUBAL, U("걸기"));
    EXPECT_TRUE(Forms()->frmCtiHangup.isNull());
}

// ---------------------------------------------------------------- jumps into the list

class CtiJumpTest : public CtiDatabaseTest
{
protected:
    // The setting and the three contacts are in place before the list is built, and the list is
    // made known through Forms() last, when it is ready to receive a jump.
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        WriteUserInfo("list_starting_maxlist", "2000");
        AddContact("addr-1", U("홍길동"), U("한국상사"), U("010)1234-5678"));
        AddContact("addr-2", U("김영희"), U("대한물산"), U("010)9999-0000"));
        AddContact("addr-3", U("박민수"), U("서울상회"), "", U("02)588-1234"));
        list = std::make_unique<TfrmListdata>();
        list->resize(1000, 700);
        list->show();
        Forms()->frmListdata = list.get();
    }
    // The shared pointer is cleared before the list is destroyed, so nothing can reach a deleted
    // window through Forms(). The list goes before the base fixture takes down the database it
    // reads from.
    void TearDown() override
    {
        Forms()->frmListdata = nullptr;
        list.reset();
        CtiDatabaseTest::TearDown();
    }
    // Fetches the remaining rows first, so that the loop covers the whole result and not just the
    // part loaded so far.
    QStringList Names()
    {
        SqlDataSet *ds = list->fqrData;
        ds->FetchAll();
        QStringList names;
        for (int r = 0; r < ds->RecordCount(); ++r)
            names << ds->ValueAt(r, ds->FieldIndex("NAME")).toString();
        return names;
    }
    std::unique_ptr<TfrmListdata> list;
};

TEST_F(CtiJumpTest, DetailButtonOfTheKnownCallerPopupListsTheCaller)
{
    RingAndSettle(Ring("01012345678"));
    const auto popups = Open<TfrmCtiViewManinfo>();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->labName->text(), U("홍길동"));
    popups[0]->bcmdView->click();
    EXPECT_EQ(Names(), QStringList{U("홍길동")});
    // Deferred deletions aren't carried out by ordinary event processing here, as the test runs
    // outside an event loop. They have to be sent explicitly before the pop-up is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Open<TfrmCtiViewManinfo>().isEmpty());
}

// In this mode a known caller goes into the list with no pop-up at all, but an unknown one still
// gets the unregistered pop-up. That one is closed in between, since the later check counts
// pop-ups of any kind.
TEST_F(CtiJumpTest, ManinfoModeOneJumpsStraightIntoTheList)
{
    Dm->CtiSettings.maninfo_mode = 1;
    RingAndSettle(Ring("0105555", QString())); // no contact: the unregistered pop-up
    EXPECT_EQ(Open<TfrmCtiViewNoManinfo>().size(), 1);
    CloseAllPopups();
    RingAndSettle(Ring("01099990000"));
    EXPECT_TRUE(Open<TCtiPopup>().isEmpty());
    EXPECT_EQ(Names(), QStringList{U("김영희")});
}

TEST_F(CtiJumpTest, FindByNumberFromTheCallerPanel)
{
    front->AddCallerListLine(kCallerIncoming, FormatCallerListText("02)588-1234"), "13 10:20");
    front->sbGoClick();
    EXPECT_EQ(Names(), QStringList{U("박민수")});
    // A number no contact has: the list is empty and the prompt offers a new contact.
    front->AddCallerListLine(kCallerUnknown, FormatCallerListText("031)777-1111"), "13 10:21");
    // The search takes the line added last, so this one looks for the unknown number and no longer
    // for the earlier caller.
    front->sbGoClick();
    EXPECT_TRUE(Names().isEmpty());
    const auto prompts = Open<TfrmCtiNew>();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0]->mmledTel->text(), "031)777-1111");
    // With an editor open the panel refuses.
    QWidget editor;
    // Only the pointer being set matters, so a plain widget will do. It must be cleared again
    // before the widget goes out of scope at the end of the test.
    Forms()->frmEditdata = &editor;
    messages.clear();
    front->sbGoClick();
    EXPECT_EQ(messages, QStringList{U("고객리스트에서 만 사용이 가능합니다")});
    Forms()->frmEditdata = nullptr;
}

// A caller the ring found by the digits of a number typed in another layout: the caller
// panel's "검색" lists that contact too, and never offers the caller as a new contact.
TEST_F(CtiJumpTest, SearchFromTheCallerPanelFindsTheContactTheRingFound)
{
    AddContact("addr-4", U("이동수"), U("동수상사"), "010-2222-3333");
    // International forms have to meet the domestic digits of the ring: +82 10-6666-1111 matches
    // 01066661111, and 0082 31 777 1234 matches 0317771234, with the country code replaced by a
    // leading 0.
    AddContact("addr-5", U("정미래"), U("미래상회"), "+82 10-6666-1111");
    AddContact("addr-6", U("최수진"), U("수진무역"), "", "0082 31 777 1234");
    const struct
    {
        const char *ring;
        const char *name;
    } cases[] = {
        {"01022223333", "이동수"},
        {"010-2222-3333", "이동수"},
        {"01066661111", "정미래"},
        {"+821066661111", "정미래"},
        {"0317771234", "최수진"},
        {"025881234", "박민수"},
    };
    for (const auto &c : cases) {
        RingAndSettle(Ring(QString::fromLatin1(c.ring)));
        const auto popups = Open<TfrmCtiViewManinfo>();
        ASSERT_EQ(popups.size(), 1) << c.ring;
        EXPECT_EQ(popups[0]->labName->text(), U(c.name)) << c.ring;
        // Closed before the search, so that a new-contact prompt found afterwards can only come
        // from the search itself.
        CloseAllPopups();
        // A real mouse click also covers the connection from the button to its handler, which a
        // direct call to sbGoClick would skip.
        QTest::mouseClick(front->sbGo, Qt::LeftButton);
        EXPECT_EQ(Names(), QStringList{U(c.name)}) << c.ring;
        EXPECT_TRUE(Open<TfrmCtiNew>().isEmpty()) << c.ring;
        CloseAllPopups();
    }
}

// The pop-up opens while the list exists and the list goes away before the click. The button then
// has nowhere to jump to, and must still close the pop-up without using the missing list.
TEST_F(CtiJumpTest, ClosedListMakesTheButtonsOnlyClose)
{
    RingAndSettle(Ring("01012345678"));
    ASSERT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    Forms()->frmListdata = nullptr;
    Open<TfrmCtiViewManinfo>()[0]->bcmdView->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Open<TfrmCtiViewManinfo>().isEmpty());
    Forms()->frmListdata = list.get();
}

TEST_F(CtiDatabaseTest, PopupClosesItselfAfterViewTimeOnly)
{
    Forms()->frmListdata = new FakeContactList;
    Dm->CtiSettings.view_time = 0;
    OnCtiRing(nullptr, Ring("0215550000"));
    ASSERT_EQ(Open<TfrmCtiViewNoManinfo>().size(), 1);
    EXPECT_FALSE(Open<TfrmCtiViewNoManinfo>()[0]->timTime->isActive());
    CloseAllPopups();
    Dm->CtiSettings.view_time = 1;
    OnCtiRing(nullptr, Ring("0215550001"));
    ASSERT_EQ(Open<TfrmCtiViewNoManinfo>().size(), 1);
    QElapsedTimer t;
    t.start();
    // Events have to be processed here for the closing timer to fire. The five-second limit makes
    // a pop-up that stays open fail the next check instead of blocking the run.
    while (!Open<TfrmCtiViewNoManinfo>().isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(Open<TfrmCtiViewNoManinfo>().isEmpty());
    // The clock starts only after the pop-up has opened, so slightly less than the full second may
    // be measured; 900 ms leaves room for that.
    EXPECT_GE(t.elapsed(), 900);
    delete static_cast<FakeContactList *>(Forms()->frmListdata);
}

// Compares distances rather than positions, so the result doesn't depend on the screen size. Each
// later notice has a y smaller by 120, the panel height.
TEST_F(CtiDatabaseTest, ThreeNoticesStackUpward)
{
    CurrentCallRecord r;
    r.TELNO = "010)1234-5678";
    QList<TfrmCtiCallmini *> notices;
    for (int i = 0; i < 3; ++i)
        notices << OpenCallNotice(1, r, CustomerSummary());
    EXPECT_EQ(notices[0]->y() - notices[1]->y(), 120);
    EXPECT_EQ(notices[1]->y() - notices[2]->y(), 120);
    EXPECT_EQ(notices[2]->labTel->text(), "010)1234-5678");
}

// ---------------------------------------------------------------- screenshot

class CtiPopupScreen : public CtiDatabaseTest
{
};

TEST_F(CtiPopupScreen, KnownCallerPopupWithAKoreanContact)
{
    Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, TEL1, TEL2, TEL3, CONCERN1, DDNAME, SEX) "
         "VALUES ('addr-s', 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?, ?, '')",
         {U("김서연"), U("한빛무역(주)"), U("010)2345-6789"), U("02)334-5678"), U("02)334-5600"), U("1588-1234"),
          U("거래처"), U("이지훈")});
    Exec("INSERT INTO PHONELIST (OID, PHONENUM, TITLE, DOC, ACTIONPHONES) VALUES ('t1', ?, ?, '', '*')",
         {FormatPhoneNumber("025880000", 1).trimmed(), U("대표번호 영업부")});
    // The trunk titles are loaded after the row is inserted, so that the ring below can turn its
    // trunk number 025880000 into the title stored with the laid-out number.
    front->LoadPhoneList();
    Forms()->frmListdata = new FakeContactList;
    CtiEventRecord ring = Ring("01023456789", "201");
    ring.SetText(CtiField::trunk_num, "025880000");
    RingAndSettle(ring);
    const auto popups = Open<TfrmCtiViewManinfo>();
    ASSERT_EQ(popups.size(), 1);
    TfrmCtiViewManinfo *w = popups[0];
    EXPECT_EQ(w->mmledTel->text(), "010)2345-6789");
    EXPECT_EQ(w->labName->text(), U("김서연"));
    EXPECT_EQ(w->labOffice->text(), U("한빛무역(주)"));
    EXPECT_EQ(w->labConcern1->text(), U("거래처"));
    EXPECT_EQ(w->labDdname->text(), U("이지훈"));
    EXPECT_EQ(w->labTrunknumtitle->text(), U("대표번호 영업부"));
    EXPECT_EQ(w->windowTitle(), U("발신자 정보 확인"));
    const QImage shot = SaveScreenshot(w, "cti_popup_known_caller.png");
    EXPECT_FALSE(shot.isNull());
    // A window wider than 300 pixels rules out a picture that exists but was taken of a collapsed
    // pop-up.
    EXPECT_GT(shot.width(), 300);
    delete static_cast<FakeContactList *>(Forms()->frmListdata);
}

} // namespace
