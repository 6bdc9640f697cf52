// Pictures of the telephony windows: the caller notices and prompts, the call-forward and
// call-search dialogs, the call-log delete choice and the phone search against the scripted
// phone on loopback.
#include "CtiFixture.h"
#include "PhoneLinkFixture.h"
#include "ScreenCheck.h"

#include "telephony/calllog/Unctilogwin.h"
#include "telephony/calllog/Unctireport.h"
#include "telephony/ipphone/Unipphonepanel.h"
#include "telephony/ipphone/Unphonediscovery.h"
#include "core/services/OpenWindows.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// Builds telephony windows with fixed contents and hands each to the shared screen check, together
// with its picture's name, its title and the texts it must show. The first fixture seeds one
// customer and a contact list, and covers the windows that need no phone. The second starts a link
// to the scripted phone, because the search dialog fills its list from real answers. Windows are
// made inside lambdas, so each is built only when the check asks for it, after the fixture and the
// phone are ready.
class TelephonyScreenTest : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        // The base SetUp has to come first, since it provides the database these rows go into. The
        // customer's OID, c1, is the one the call notice below refers to.
        Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, TEL2, CONCERN1, CONCERN2, SEX) "
                            "VALUES ('c1', 'admin', 'HQ', ?, ?, '010-1234-5678', '02-555-1234', ?, ?, '')"),
             {U("홍길동"), U("하늘상사"), U("거래처"), U("납품업체")});
        Exec(QStringLiteral("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES ('g1', ?)"), {U("거래처")});
        Forms()->frmListdata = &contactList;
    }
    void TearDown() override
    {
        // The list is a member of the fixture and dies with it; a pointer left in the forms would
        // outlive it.
        Forms()->frmListdata = nullptr;
        CtiDatabaseTest::TearDown();
    }

    // Static, so the captureless lambdas below can call it. Without a name the record is an
    // unknown caller, and both group fields stay empty as well.
    static CurrentCallRecord Call(const QString &number, const QString &name = QString(), const QString &office = QString())
    {
        CurrentCallRecord r;
        r.TELNO = number;
        r.NAME = name;
        r.OFFICE = office;
        r.CONCERN1 = name.isEmpty() ? QString() : U("거래처");
        r.CONCERN2 = name.isEmpty() ? QString() : U("납품업체");
        r.SUBAL = U("수신");
        r.CALLEE = QStringLiteral("201");
        return r;
    }

    FakeContactList contactList;
};

TEST_F(TelephonyScreenTest, CallerNoticesAndCallDialogs)
{
    const std::vector<ScreenCase> cases = {
        {"unknown caller", "cti_popup_unknown_caller.png",
         [] {
             // An empty summary and a record with only a number: nothing about the caller is
             // known, so the window is expected to offer registration.
             CustomerSummary none;
             return std::unique_ptr<QWidget>(OpenUnregisteredCallerPopup(Call(QStringLiteral("031)777-1111")), none));
         },
         U("발신자 정보 확인"), {QStringLiteral("031)777-1111"), U("신규등록")}},
        {"small call notice", "cti_call_notice.png",
         [] {
             // No group is set here, yet the notice must show 거래처; the call record carries it, as
             // does the seeded row for c1.
             CustomerSummary who;
             who.OID = QStringLiteral("c1");
             who.NAME = U("홍길동");
             who.OFFICE = U("하늘상사");
             return std::unique_ptr<QWidget>(
                 OpenCallNotice(1, Call(QStringLiteral("010)1234-5678"), U("홍길동"), U("하늘상사")), who));
         },
         QString(), {QStringLiteral("010)1234-5678"), U("홍길동"), U("하늘상사"), U("거래처")}},
        {"new number prompt", "cti_new_number.png",
         [] {
             auto w = std::make_unique<TfrmCtiNew>();
             w->mmledTel->setText(QStringLiteral("031)777-1111"));
             return w;
         },
         U("확인"), {QStringLiteral("031)777-1111"), U("등록되어 있지 않는 전화 번호 입니다."), U("신규등록")}},
        {"call forward", "call_forward.png",
         [] {
             auto d = std::make_unique<TfrmCti_call_skip>();
             d->edTelno->setText(QStringLiteral("010-1234-5678"));
             return d;
         },
         U("착신 전환"), {QStringLiteral("010-1234-5678")}},
        {"call search", "call_search.png",
         [] {
             auto d = std::make_unique<TfrmCtilogSeekdata>();
             d->show(); // showing clears the boxes and puts today into the dates
             d->edName->setText(U("홍길동"));
             d->edTel->setText(QStringLiteral("010-1234"));
             // Fixed dates keep the picture the same from day to day. Set before show(), they
             // would be replaced by today's.
             d->edWdates->setText(QStringLiteral("2026-12-01"));
             d->edWdatee->setText(QStringLiteral("2026-12-14"));
             return d;
         },
         U("자료찾기"), {U("홍길동"), QStringLiteral("2026-12-01"), QStringLiteral("2026-12-14")}},
        {"call delete scope", "call_delete_scope.png", [] { return std::make_unique<TfrmCtilogdelete_mode>(); },
         U("자료 삭제 대상 선택"),
         {U("삭제할 자료를 선택해 주세요 !"), U("현재 자료(막대가 올려진 자료) 만 삭제"), U("블럭 지정된 모든 자료 삭제")}},
    };
    // The windows are built during this call, so the look at messages has to come after it.
    CheckScreenCases(cases);
    EXPECT_EQ(messages, QStringList()); // no window complained while it was built
}

class PhoneSearchScreenTest : public CtiDatabaseTest, public PhoneLinkFixture
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        StartPhoneLink();
        // A failed assertion here keeps the test body from running, so no search starts against a
        // phone that never registered.
        ASSERT_TRUE(Registered());
    }
    void TearDown() override
    {
        StopPhoneLink();
        CtiDatabaseTest::TearDown();
    }
};

TEST_F(PhoneSearchScreenTest, PhonesThatAnsweredTheSearch)
{
    // Set before the check below runs the search. The one scripted phone answers twice, which
    // gives the two rows waited for.
    peer->answers["QUERYALIVE"] = PhonePeer::Answer::Twice;
    peer->extension = "3101";
    ScreenCase c{"phone search", "phone_search.png",
                 [this] {
                     auto d = std::make_unique<TfrmGetMoimstone_list>(link.get());
                     // Port and address point the search at the scripted phone rather than at a
                     // real network.
                     d->port = peer->PortText();
                     d->edIpwith->setText(peer->Address());
                     // A fixed size, so that the picture can be compared.
                     d->resize(900, 360);
                     // EXPECT and not ASSERT: a fatal assertion returns without a value, which
                     // does not compile in a lambda that returns the dialog.
                     EXPECT_TRUE(d->Search(true));
                     // The answers arrive after Search has returned. Without this wait the picture
                     // could show an empty or half-filled list.
                     EXPECT_TRUE(PhonePeer::WaitFor([this] { return link->Discovered->rowCount() == 2; }));
                     return d;
                 },
                 QStringLiteral("Moimstone Phone list"),
                 {peer->Address(), QStringLiteral("3101"), QStringLiteral("PORT : ") + peer->PortText()}};
    CheckScreenCase(c);
}

} // namespace
