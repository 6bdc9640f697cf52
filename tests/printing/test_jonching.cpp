// The honorifics dialog on a real database: append, refuse an empty one, delete after "확인",
// keys, and the default honorific in the settings file.
#include "printing/Unjonching.h"

#include "core/data/Undataset.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/text/Uncodec.h"

#include "TestSupport.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QToolButton>

namespace {
QString U(const char *s) { return QString::fromUtf8(s); }

// Gives each test fixed user, office and default honorific values in dm, so the owner columns of
// new rows and the text the dialog opens with can be compared with literals.
class Honorifics : public DataModuleTest
{
protected:
    void SetUp() override
    {
        // Runs first, so the values set below are the last ones written to dm.
        DataModuleTest::SetUp();
        dm->UserSettings.user_id = QStringLiteral("kim");
        dm->UserSettings.officeid = QStringLiteral("office1");
        dm->UserSettings.prn_jonching_default = U("귀하");
    }
    QStringList Items()
    {
        // Asks the database by SQL instead of the dialog's dataset, so an honorific counts only
        // once its row is stored. Sorting by ITEM makes the result independent of insertion order.
        QStringList out;
        QSqlQuery q(updateDb);
        q.exec(QStringLiteral("SELECT ITEM FROM JONCHING ORDER BY ITEM"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};
} // namespace

TEST_F(Honorifics, AppendPostAndDeleteAfterConfirmation)
{
    TfrmJonching d;
    d.FormShow();
    for (const char *item : {"님", "선생님"}) {
        d.sbAppendClick();
        // While the new row is pending, only saving is open; a successful post enables appending
        // again for the next pass.
        EXPECT_FALSE(d.sbAppend->isEnabled());
        EXPECT_TRUE(d.sbSave->isEnabled());
        d.dbeJonching->setText(U(item));
        ASSERT_TRUE(d.sbSaveClick());
        EXPECT_TRUE(d.sbAppend->isEnabled());
    }
    EXPECT_EQ(Items(), (QStringList{U("님"), U("선생님")}));
    QSqlQuery q(updateDb);
    q.exec(QStringLiteral("SELECT OID, USERID, OFFICEID FROM JONCHING"));
    QStringList oids;
    while (q.next()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}:\\d{6}:\\d{6}$")).match(q.value(0).toString()).hasMatch());
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("kim"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("office1"));
        oids << q.value(0).toString();
    }
    // Both rows are appended moments apart, so their keys must differ even then.
    EXPECT_NE(oids.value(0), oids.value(1));

    // "삭제" asks first; "no" keeps the row.
    d.fqrJonching->First();
    // The reply the confirmation question will get. The count of questions is checked before the
    // second delete.
    answer = false;
    EXPECT_FALSE(d.sbDeleteClick());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Items().size(), 2);
    answer = true;
    EXPECT_TRUE(d.sbDeleteClick());
    EXPECT_EQ(Items(), (QStringList{U("선생님")}));
}

TEST_F(Honorifics, AnEmptyHonorificIsNotPostedAndStaysInEdit)
{
    TfrmJonching d;
    d.FormShow();
    d.sbAppendClick();
    EXPECT_FALSE(d.sbSaveClick());
    // The refused row stays pending, so it takes a cancel to bring the dataset back to Browse.
    EXPECT_EQ(d.fqrJonching->GetState(), SqlDataSet::State::Insert);
    d.sbCancelClick();
    EXPECT_EQ(d.fqrJonching->GetState(), SqlDataSet::State::Browse);
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_TRUE(d.sbAppend->isEnabled());
}

TEST_F(Honorifics, DefaultIsWrittenOnlyWhenChanged)
{
    // The whole file is kept as bytes, so accepting an untouched default must not alter even one
    // of them.
    const QByteArray before = folder->ReadFile(QStringLiteral("system/Tarnwick.ini"));
    {
        TfrmJonching d;
        d.FormShow();
        EXPECT_EQ(d.edJonching->text(), U("귀하"));
        d.accept();
    }
    EXPECT_EQ(folder->ReadFile(QStringLiteral("system/Tarnwick.ini")), before);
    {
        TfrmJonching d;
        d.FormShow();
        d.edJonching->setText(U("님께"));
        d.accept();
    }
    EXPECT_EQ(dm->UserSettings.prn_jonching_default, U("님께"));
    // The settings file is searched as raw bytes, so the expected line is first encoded in CP949.
    EXPECT_TRUE(folder->ReadFile(QStringLiteral("system/Tarnwick.ini")).contains(ToCp949(U("prn_jonching_default=님께"))));
}
