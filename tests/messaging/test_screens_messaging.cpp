// Pictures of the message window's dialogs: the settings, the send scope, the LMS/MMS
// price check, the sending progress and its results, the automatic-message notice and the
// group search of recipients.
#include "SmsWindowFixture.h"

#include "ScreenCheck.h"

#include "messaging/Unsmsdialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QComboBox>

namespace {

// Adds three contacts in two groups to the fixture's database, so that the recipient search has
// something to list. No message server is needed for these pictures.
class MessagingScreenTest : public SmsWindowTest
{
protected:
    void SetUp() override
    {
        SmsWindowTest::SetUp();
        if (HasFailure() || IsSkipped())
            return;
        const QVariantList contacts[] = {
            {"c1", U("홍길동"), U("하늘상사"), "010-1234-5678", U("거래처")},
            {"c2", U("김영희"), U("바다무역"), "010-9876-5432", U("거래처")},
            {"c3", U("이순신"), U("거북선해운"), "010-2222-3333", U("동창회")},
        };
        for (const QVariantList &c : contacts)
            Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, OFFICE, HPHONE, CONCERN1) VALUES (?, ?, ?, ?, ?)"), c);
        // The group names go into their own table as well, as the contacts only carry the name as
        // text.
        for (const char *g : {"거래처", "동창회"})
            Exec(QStringLiteral("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES (?, ?)"), {U(g), U(g)});
    }
};

TEST_F(MessagingScreenTest, DialogsOfTheMessageWindow)
{
    // The price check is built from this account, and its expected texts follow from it: 50 and
    // 200 appear there as "50원" and "200원".
    MessagingAccount account;
    account.account_code = QStringLiteral("ACC-1");
    account.price = {20, 50, 200};
    account.monthly_max = {100, 100, 100};
    // Each case gives a name, a picture file, a function that builds the dialog, the window title
    // and texts that must be readable in it. The dialogs are built directly, without a message
    // window behind them.
    const std::vector<ScreenCase> cases = {
        {"settings", "sms_settings.png",
         [] {
             auto d = std::make_unique<TfrmSmsConfig>();
             return d;
         },
         U("SMS 환경설정"), {QStringLiteral("tester"), QStringLiteral("02-1234-5678")}},
        {"send scope", "sms_send_scope.png", [] { return std::make_unique<TfrmSmsmode>(); }, U("대상 선택"),
         {U("▶ 문자발송 대상을 선택합니다.."), U("보낼 대상"), U("현재 위치 부터 나머지 자료에 대해서만 적용")}},
        {"price check", "sms_mms_check.png", [account] { return std::make_unique<TfrmSms_mms_check>(account); },
         U("LMS / MMS 발송"), {U("50원 (VAT 별도)"), U("200원 (VAT 별도)"), U("LMS/ MMS 보내기")}},
        {"sending", "sms_sending.png",
         [] {
             // A batch of three with two done, so the bar is drawn partly filled.
             auto d = std::make_unique<TfrmSmsSending>();
             d->labSender->setText(U("김영희  :01098765432"));
             d->pbIng->setRange(0, 3);
             d->pbIng->setValue(2);
             return d;
         },
         U("자료전송중 ..."), {U("김영희  :01098765432")}},
        {"send result", "sms_send_result.png",
         [] {
             auto d = std::make_unique<TfrmSmsSendResult>();
             // Total, sent and failed in this order; the values add up as in a finished batch.
             d->SetCounts(3, 2, 1);
             return d;
         },
         U("확인"), {U("전체전송 :"), U("전송완료 :"), U("전송실패 :"), U("전송 결과 조회")}},
        {"automatic message notice", "sms_auto_result.png",
         [] {
             auto d = std::make_unique<TfrmSmsAutoResult>();
             d->labCode->setText(QStringLiteral("2"));
             d->labDoc->setText(U("홍길동님 생일을 축하드립니다."));
             return d;
         },
         U("SMS/ MMS 최종 전송 결과"), {U("결과 코드 No : "), U("홍길동님 생일을 축하드립니다.")}},
        {"recipient search", "sms_recipient_search.png",
         [] {
             // The callback that would receive chosen recipients does nothing, since the case only
             // looks at the list.
             auto d = std::make_unique<TfrmSeeklist>([](const QString &, const QString &) {});
             // Shown before the group is chosen; GroupChanged is then called directly, so the list
             // is filled whether or not setting the combo text raised a signal.
             d->show();
             d->cblConcern1->setCurrentText(U("거래처"));
             d->GroupChanged(U("거래처"));
             return d;
         },
         U("자료검색"), {U("홍길동"), U("김영희"), QStringLiteral("010-1234-5678")}},
    };
    CheckScreenCases(cases);
    EXPECT_EQ(messages, QStringList()); // no window complained while it was built
}

} // namespace
