// Pictures of the contact book's dialogs with a few contacts in the database.
#include "ContactFixture.h"
#include "ScreenCheck.h"

#include "contacts/Unconvitems.h"
#include "contacts/Unlistdata.h"
#include "contacts/Unseekdata.h"
#include "contacts/Unuserfield.h"
#include "core/data/Undataset.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unlistwindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Provides three contacts, three entries for the user fields and one relation, enough for each
// dialog to have something to show. The first contact supplies the values typed into the search
// and bulk change dialogs.
class ContactScreenTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        AddContact(QStringLiteral("c1"), U("홍길동"), U("하늘상사"), QStringLiteral("010-1234-5678"), QStringLiteral("02-555-1234"));
        AddContact(QStringLiteral("c2"), U("김영희"), U("바다무역"), QStringLiteral("010-9876-5432"), QStringLiteral("031-777-9000"));
        AddContact(QStringLiteral("c3"), U("이순신"), U("거북선해운"), QStringLiteral("010-2222-3333"), QStringLiteral("051-333-2020"));
        // The second value of each pair is the text that the "user fields" case expects to find in
        // its window.
        const QVariantList values[] = {{"f1", "VIP"}, {"f2", U("일반 고객")}, {"f3", U("휴면 고객")}};
        for (const QVariantList &v : values)
            Exec(QStringLiteral("INSERT INTO USERFLD (OID, USERID, OFFICEID, SORTNO, DOC) VALUES (?, 'admin', 'HQ', 'USERFLD0', ?)"), v);
        Exec(QStringLiteral("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES ('g1', ?)"), {U("거래처")});
    }
    void TearDown() override
    {
        // The list window is destroyed before the base class takes down what it set up.
        list.reset();
        ContactDatabaseTest::TearDown();
    }
    // Owned by the fixture because the "bulk change" case returns only its dialog, while the list
    // behind it has to stay alive until the picture is taken.
    std::unique_ptr<TfrmListdata> list;
};

TEST_F(ContactScreenTest, DialogsOfTheContactBook)
{
    // Each case has a name, the picture's file, a function that builds the window, the expected
    // title and texts that must be visible. The functions run only in CheckScreenCases, so a
    // window is not created while the table is being filled.
    const std::vector<ScreenCase> cases = {
        {"detailed search", "detailed_search.png",
         [] {
             auto d = std::make_unique<TfrmSeekdata>();
             d->edName->setText(U("홍길동"));
             d->edOffice->setText(U("하늘상사"));
             // The last four digits of the first contact's mobile number, in keeping with the
             // dialog's hint that only those are entered.
             d->edTel->setText(QStringLiteral("5678"));
             return d;
         },
         U("자료찾기"), {U("홍길동"), U("하늘상사"), QStringLiteral("5678"), U("끝에서 4자리만 입력합니다")}},
        {"bulk change", "bulk_change.png",
         [this] {
             // The list is opened and loaded before the dialog is made. Its condition holds for
             // every contact that has an OID, so all three are in it.
             list = std::make_unique<TfrmListdata>();
             list->show();
             list->LoadList(SqlCondition(QStringLiteral("OID IS NOT NULL"), {}), std::nullopt);
             auto d = std::make_unique<TfrmConvitems>();
             d->show();
             d->edOlddata->setText(U("하늘상사"));
             d->edNewdata->setText(U("하늘상사(주)"));
             return d;
         },
         QStringLiteral("특정 항목 일괄 수정"), {U("하늘상사"), U("하늘상사(주)")}},
        {"user fields", "user_fields.png",
         [] {
             auto d = std::make_unique<TfrmUserfield>();
             d->resize(520, 420);
             return d;
         },
         U("사용자 설정"), {QStringLiteral("VIP"), U("일반 고객"), U("휴면 고객")}},
    };
    CheckScreenCases(cases);
    EXPECT_EQ(messages, QStringList()); // no window complained while it was built
}

// The picture at the top of the README: the main window as a user sees it after the login,
// with the real contact list and a few Korean contacts.
TEST_F(ContactScreenTest, MainWindowWithTheContactList)
{
    // These four join the three contacts from SetUp, so the picture shows seven.
    const struct
    {
        const char *name, *office, *hphone, *tel1;
    } rows[] = {
        {"박지성", "가온무역", "010-5555-0000", "02-3333-4444"},
        {"최민수", "다솜전자", "010-4444-1212", "02-1111-2222"},
        {"정다은", "푸른건설", "010-7777-8080", "031-222-3030"},
        {"강하늘", "한빛세무회계", "010-3030-4040", "02-6000-7000"},
    };
    int i = 0;
    for (const auto &r : rows)
        AddContact(QStringLiteral("m%1").arg(i++), U(r.name), U(r.office), QString::fromUtf8(r.hphone), QString::fromUtf8(r.tel1));
    // Stored before the main window is built, so that they are already in place when its contact
    // list opens.
    WriteUserInfo("list_starting_maxlist", "2000");
    WriteUserInfo("list_sort_mode", "1");
    // Sends the user's INI settings to a temporary directory, so that the test neither reads nor
    // changes those of the account it runs under. It has to come before the window, since setPath
    // does not affect QSettings objects that already exist.
    QTemporaryDir registryDir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registryDir.path());
    Dm->UserSettings.SHARE = QString(25, QLatin1Char('1'));
    // Puts the real contact list behind its tag; the main window can only show it if this comes
    // before its construction.
    RegisterContactBook();
    {
        TfrmAddrmain w;
        // Fixed answers for the drive and the clock keep the picture the same on every machine and
        // day. Both are set before show, so that the window does not ask the real ones while it
        // appears.
        w.onRemovableDrive = [] { return false; };
        w.clockNow = [] { return QDateTime(QDate(2024, 5, 20), QTime(9, 0, 0)); };
        w.resize(1280, 760);
        w.show();
        // Handles the events waiting after show, then leaves the timers and repaints another 50 ms
        // before the picture is taken.
        QCoreApplication::processEvents();
        QTest::qWait(50);
        const QImage image = SaveScreenshot(&w, QStringLiteral("main.png"));
        ASSERT_FALSE(image.isNull());
        // The picture shows the contacts themselves, in the list's grid.
        const auto *grid = w.findChild<QTableView *>(QStringLiteral("rdgData"));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isVisible());
        // Collects the text of each cell from the model, so contacts scrolled out of view count as
        // well.
        QStringList shown;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                shown << grid->model()->index(r, c).data().toString();
        // Two names come from SetUp and two from this test, and each must fill a cell by itself,
        // since the list is searched for whole texts.
        for (const char *name : {"홍길동", "김영희", "박지성", "강하늘"})
            EXPECT_TRUE(shown.contains(U(name))) << name;
    }
    // Empties the tag again once the window is gone, so that a later test in the same process does
    // not open the real list by it.
    RegisterListWindow(listwindow::kContactList, {});
}

} // namespace
