// Pictures of the office tools' dialogs with sample entries: the cash book's entry and item
// dialogs and print choice, the schedule's entry dialog, day memo and holiday list, the web
// browser with its site list.
#include "ScreenCheck.h"
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "office/browser/Unbrowseoption.h"
#include "office/browser/Unbrowserview.h"
#include "office/cash/Uncash.h"
#include "office/cash/Uncashedit.h"
#include "office/cash/Uncashitem.h"
#include "office/cash/Uncashledger.h"
#include "office/schedule/Undailyedit.h"
#include "office/schedule/Unholidaylist.h"
#include "office/browser/Unmainbrowse.h"
#include "office/richtext/Unmemoview_rtf.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

namespace {

// Decodes the UTF-8 bytes of a literal, which the Korean samples need: QLatin1String or fromLatin1
// would turn each byte of a Hangul syllable into a separate wrong character. Pure ASCII values go
// through QStringLiteral instead.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

// Seeds one small set of rows per table before the test, so the dialogs have entries to draw. The
// texts expected in the cases below repeat these rows, so a changed sample must be changed in both
// places.
class OfficeScreenTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Settings are loaded before the assignments below, so that loading cannot overwrite the
        // sample user and rights. The reference s makes those assignments act on dm itself, not on
        // a copy.
        LoadUserSettings(dm->UserSettings);
        LoadBrowseSettings(dm->BrowseSettings);
        UserSettings &s = dm->UserSettings;
        s.user_id = QStringLiteral("hong");
        s.officeid = QStringLiteral("HQ");
        s.WRITEOK = s.DELETEOK = s.DUTY = 1;
        // The six bound values fill INOUT through OFFICE in column order; the amounts are
        // literals. The day, 2026-12-10, has to stay inside the December range that the cash entry
        // case searches.
        Exec(QStringLiteral("INSERT INTO CASH (OID, INOUTDAY, INOUT, CASH, CASHITEM, DOC, NAME, OFFICE, INMONEY, OUTMONEY, PRICE, EA) "
                            "VALUES ('A1', '2026-12-10', ?, ?, ?, ?, ?, ?, 1500000, 0, 0, 1)"),
             {U("수입"), U("이체"), U("매출"), U("12월 납품 대금"), U("홍길동"), U("하늘상사")});
        // Each list follows the column order of the INSERT below: OID, INOUT, CASHITEM, ITEMUNIT,
        // PRICE.
        const QVariantList items[] = {{"I1", U("수입"), U("매출"), U("건"), 0},
                                      {"I2", U("수입"), U("이자수입"), U("건"), 0},
                                      {"I3", U("지출"), U("식대"), U("인"), 8000}};
        for (const QVariantList &i : items)
            Exec(QStringLiteral("INSERT INTO CASHITEM (OID, INOUT, CASHITEM, ITEMUNIT, PRICE) VALUES (?, ?, ?, ?, ?)"), i);
        // Two rows share 08-15 on purpose: 광복절 is a solar date (ISMOON F) and 추석 a lunar one (T),
        // so the date alone does not identify a holiday.
        const QVariantList days[] = {{"s1", "01-01", U("신정"), "F"}, {"s2", "03-01", U("삼일절"), "F"},
                                     {"s3", "08-15", U("광복절"), "F"}, {"s4", "08-15", U("추석"), "T"}};
        for (const QVariantList &d : days)
            Exec(QStringLiteral("INSERT INTO SPECDAY (OID, SPECDATE, TITLE, ISMOON, ISOFF) VALUES (?, ?, ?, ?, 'T')"), d);
        // The memo is RTF with its backslashes doubled for C++. \b and \b0 switch bold on and off
        // and \par ends a paragraph, so the day memo case can look for the plain words without the
        // control codes.
        Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES ('m1', '2026-12-14', ?)"),
             {U("{\\rtf1 \\b 오전 10시\\b0  하늘상사 방문\\par 견적서 지참\\par}")});
        // Only this row stores a password; the check at the end of the test depends on it. The
        // second site leaves the login columns out.
        Exec(QStringLiteral("INSERT INTO BROWSE (OID, GUBUN1, WWW, IP, ID, PWD, DOC) VALUES ('B1', ?, ?, '', ?, ?, ?)"),
             {U("은행"), QStringLiteral("https://bank.example.com"), QStringLiteral("hong"), QStringLiteral("s3cret!"),
              U("법인 계좌")});
        Exec(QStringLiteral("INSERT INTO BROWSE (OID, GUBUN1, WWW, DOC) VALUES ('B2', ?, ?, ?)"),
             {U("세무"), QStringLiteral("https://tax.example.com"), U("전자 세금계산서")});
    }
    void TearDown() override
    {
        // Both objects were built on dm's connections, so they go before the base class tears
        // down. Left to the fixture's destructor, they would outlive that step.
        memoData.reset();
        ledger.reset();
        DataModuleTest::TearDown();
    }

    // Kept in the fixture because the dialogs are bound to data these objects own, which must
    // still exist after the lambda that made the dialog has returned.
    std::unique_ptr<cash::CashLedger> ledger;
    std::unique_ptr<SqlDataSet> memoData;
};

TEST_F(OfficeScreenTest, DialogsOfTheOfficeTools)
{
    folder->WriteFile(QStringLiteral("start.html"),
                      U("<html><head><meta charset=\"utf-8\"><title>업무 포털</title></head><body>"
                        "<h1>하늘상사 업무 포털</h1><p>오늘의 일정: 오전 10시 거래처 방문</p></body></html>")
                          .toUtf8());
    const QString page = QUrl::fromLocalFile(folder->File(QStringLiteral("start.html"))).toString();

    // Each case holds a name, a picture file, a function that builds the window, a title and the
    // texts expected in it. The functions only run later, inside CheckScreenCases.
    const std::vector<ScreenCase> cases = {
        {"cash entry", "cash_entry.png",
         [this] {
             ledger = std::make_unique<cash::CashLedger>(dm->fdbAddr, dm->fdbAddr_update);
             cash::CashSearch s;
             s.from = QDate(2026, 12, 1);
             s.to = QDate(2026, 12, 31);
             // EXPECT rather than ASSERT, since ASSERT returns without a value and would not
             // compile in a lambda that returns a dialog.
             EXPECT_TRUE(ledger->Search(cash::BuildCashCondition(s)));
             auto d = std::make_unique<TfrmCashEdit>();
             d->Bind(ledger->fqrCash);
             d->InoutFlag = 0;
             d->ApplyInoutLayout();
             d->Refresh();
             return d;
         },
         U("자료 추가/편집"), {QStringLiteral("2026-12-10"), U("매출"), U("12월 납품 대금"), U("홍길동"), U("하늘상사")}},
        {"cash items", "cash_items.png",
         [] {
             auto d = std::make_unique<TfrmCashItem>();
             d->resize(460, 420);
             return d;
         },
         U("계정"), {U("입금 항목"), U("출금 항목"), U("매출"), U("이자수입")}},
        {"cash print choice", "cash_print_choice.png", [] { return std::make_unique<TfrmPrn_cash_mode>(); },
         U("출력방식 선택"), {U("입.출금장 출력 방식을 선택해 주세요."), U("월별 집계액을 출력합니다.")}},
        {"schedule entry", "schedule_entry.png",
         [] {
             auto d = std::make_unique<TfrmDailyEdit>();
             d->edDate->setText(QStringLiteral("2026-12-14"));
             d->cbSi->setEditText(QStringLiteral("10"));
             d->cbBun->setEditText(QStringLiteral("30"));
             d->edTitle->setText(U("하늘상사 방문 (견적서 지참)"));
             return d;
         },
         U("일정 추가/수정"), {QStringLiteral("2026-12-14"), U("하늘상사 방문 (견적서 지참)")}},
        {"day memo", "day_memo.png",
         [this] {
             memoData = std::make_unique<SqlDataSet>(dm->fdbAddr, dm->fdbAddr_update, QStringLiteral("DAILYMM"));
             // The query picks the single seeded memo by its OID, so Bind finds that row's MEMO.
             memoData->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SDATE, MEMO FROM DAILYMM WHERE OID = 'm1'"));
             EXPECT_TRUE(memoData->Open());
             auto d = std::make_unique<TfrmMemoview_rtf>();
             d->Bind(memoData.get(), QStringLiteral("MEMO"));
             d->resize(560, 400);
             return d;
         },
         U("메모"), {U("하늘상사 방문"), U("견적서 지참")}},
        {"holidays", "holidays.png",
         [] {
             auto d = std::make_unique<TfrmSpecdays>();
             d->resize(580, 460);
             return d;
         },
         U("국경일 / 기념일 관리"), {U("신정"), U("삼일절"), U("광복절"), U("추석"), U("일자(월:일)")}},
        {"site list", "site_passwords.png",
         [] {
             auto d = std::make_unique<TfrmBrowseoption>();
             d->pages->setCurrentWidget(d->tsPassword);
             d->resize(760, 480);
             return d;
         },
         U("인터넷 비밀번호 관리"), {QStringLiteral("https://bank.example.com"), U("법인 계좌"), U("전자 세금계산서")}},
        {"web browser", "web_browser.png",
         [page] {
             auto w = std::make_unique<TfrmMainBrowse>(nullptr, CreateTextBrowserView(nullptr));
             w->PageMode = 3;
             w->resize(820, 560);
             w->show();
             // The address is typed and the go handler called directly, the same path a user's
             // click takes. The expected texts include the page's own heading and paragraph, so
             // the case fails if the page did not load.
             w->cbUrl->setEditText(page);
             w->sbGoClick();
             return w;
         },
         U("Pemberlyn 웹브라우즈"), {U("하늘상사 업무 포털"), U("오늘의 일정: 오전 10시 거래처 방문"), U("새로고침")}},
    };
    CheckScreenCases(cases);
    // Checked before the extra dialog below is built, so it covers only the windows from the
    // cases.
    EXPECT_EQ(messages, QStringList()); // no window complained while it was built
    // The site list never shows a stored password in the clear.
    TfrmBrowseoption sites;
    sites.pages->setCurrentWidget(sites.tsPassword);
    // Joining first makes this a substring search, which also catches a password inside a longer
    // text; contains on the list itself would match whole entries only. The separator keeps
    // neighbouring texts from running together.
    EXPECT_FALSE(ShownTexts(&sites).join(QLatin1Char('|')).contains(QStringLiteral("s3cret!")));
}

} // namespace
