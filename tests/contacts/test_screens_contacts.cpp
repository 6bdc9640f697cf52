// Pictures of the contact book's dialogs with a few contacts in the database.
#include "ContactFixture.h"
#include "ScreenCheck.h"

#include "contacts/Unconvitems.h"
#include "contacts/Unlistdata.h"
#include "contacts/Unseekdata.h"
#include "contacts/Unuserfield.h"
#include "core/data/Undataset.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QAbstractButton>

namespace {

class ContactScreenTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        AddContact(QStringLiteral("c1"), U("홍길동"), U("하늘상사"), QStringLiteral("010-1234-5678"), QStringLiteral("02-555-1234"));
        AddContact(QStringLiteral("c2"), U("김영희"), U("바다무역"), QStringLiteral("010-9876-5432"), QStringLiteral("031-777-9000"));
        AddContact(QStringLiteral("c3"), U("이순신"), U("거북선해운"), QStringLiteral("010-2222-3333"), QStringLiteral("051-333-2020"));
        const QVariantList values[] = {{"f1", "VIP"}, {"f2", U("일반 고객")}, {"f3", U("휴면 고객")}};
        for (const QVariantList &v : values)
            Exec(QStringLiteral("INSERT INTO USERFLD (OID, USERID, OFFICEID, SORTNO, DOC) VALUES (?, 'admin', 'HQ', 'USERFLD0', ?)"), v);
        Exec(QStringLiteral("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES ('g1', ?)"), {U("거래처")});
    }
    void TearDown() override
    {
        list.reset();
        ContactDatabaseTest::TearDown();
    }
    std::unique_ptr<TfrmListdata> list;
};

TEST_F(ContactScreenTest, DialogsOfTheContactBook)
{
    const std::vector<ScreenCase> cases = {
        {"detailed search", "detailed_search.png",
         [] {
             auto d = std::make_unique<TfrmSeekdata>();
             d->edName->setText(U("홍길동"));
             d->edOffice->setText(U("하늘상사"));
             d->edTel->setText(QStringLiteral("5678"));
             return d;
         },
         U("자료찾기"), {U("홍길동"), U("하늘상사"), QStringLiteral("5678"), U("끝에서 4자리만 입력합니다")}},
        {"bulk change", "bulk_change.png",
         [this] {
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

} // namespace
