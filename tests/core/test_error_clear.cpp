// The broken-record clean-up on a real database: which rows each table and date kind
// deletes, the count shown before the question, the refusals, and that a missing right or
// a declined question deletes nothing.
#include "TestSupport.h"

#include "core/data/Undm.h"
#include "core/services/Telephony.h"
#include "core/shell/Unerror_clear.h"
#include "telephony/Untelephony.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

QString K(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class ErrorClearTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        Dm->UserSettings.DELETEOK = 1;
        // Two calls of 2014-03-01 (one made the day before, by its key), one of the next day.
        Exec("INSERT INTO CTI (OID, CSTIME) VALUES ('140228:235959:000001', '2014-03-01 00:00:01')");
        Exec("INSERT INTO CTI (OID, CSTIME) VALUES ('140301:120000:000002', '2014-03-01 23:59:59')");
        Exec("INSERT INTO CTI (OID, CSTIME) VALUES ('140302:080000:000003', '2014-03-02 08:00:00')");
        // Contacts by registration and modification date.
        Exec("INSERT INTO ADDR (OID, NAME, WDATE, EDATE) VALUES ('140301:090000:000001', ?, '2014-03-01', '2014-03-05')", {K("홍길동")});
        Exec("INSERT INTO ADDR (OID, NAME, WDATE, EDATE) VALUES ('140215:090000:000002', ?, '2014-02-15', '2014-03-01')", {K("김민")});
        Exec("INSERT INTO CASH (OID, WDATE, EDATE) VALUES ('140301:100000:000001', '2014-03-01', '2014-03-01')");
        Exec("INSERT INTO CASH (OID, WDATE, EDATE) VALUES ('140301:100000:000002', '2014-03-01', '2014-03-012')");
        // Call rows are deleted by the call log's writer, as in the program.
        RegisterTelephonySubsystem();
    }

    void TearDown() override
    {
        RegisterTelephony(nullptr);
        DataModuleTest::TearDown();
    }

    QStringList Oids(const QString &table)
    {
        QStringList oids;
        QSqlQuery q(db);
        q.exec("SELECT OID FROM " + table + " ORDER BY OID");
        while (q.next())
            oids << q.value(0).toString();
        return oids;
    }
};

TEST_F(ErrorClearTest, EachTableAndDateKindDeletesTheDaysRows)
{
    struct Case
    {
        const char *table;
        ErrorClearDateKind kind;
        QStringList left;
    } cases[] = {
        {"CTI", ErrorClearDateKind::Registered, {"140302:080000:000003"}},
        {"CTI", ErrorClearDateKind::Modified, {"140302:080000:000003"}},
        {"CTI", ErrorClearDateKind::Key, {"140228:235959:000001", "140302:080000:000003"}},
        {"ADDR", ErrorClearDateKind::Registered, {"140215:090000:000002"}},
        {"ADDR", ErrorClearDateKind::Modified, {"140301:090000:000001"}},
        {"ADDR", ErrorClearDateKind::Key, {"140215:090000:000002"}},
        // Only an exact modification date counts.
        {"CASH", ErrorClearDateKind::Modified, {"140301:100000:000002"}},
    };
    answer = true;
    for (const Case &c : cases) {
        TfrmError_clear dialog;
        dialog.cbTable->setCurrentText(c.table);
        dialog.edDay->setText("2014-03-01");
        (c.kind == ErrorClearDateKind::Registered ? dialog.rbWdate
         : c.kind == ErrorClearDateKind::Modified ? dialog.rbEdate
                                                  : dialog.rbOid)
            ->setChecked(true);
        const int before = int(Oids(c.table).size());
        messages.clear();
        questions.clear();
        dialog.bcmdDeleteClick();
        EXPECT_EQ(Oids(c.table), c.left) << c.table << int(c.kind);
        ASSERT_EQ(questions.size(), 1) << c.table;
        EXPECT_TRUE(questions[0].contains(QString::number(before - c.left.size()) + K(" 건"))) << questions[0].toStdString();
        EXPECT_EQ(messages, QStringList{K("작업이 완료되었습니다. ")});
        // Put the rows back for the next case.
        TearDown();
        SetUp();
        answer = true;
    }
}

TEST_F(ErrorClearTest, RefusalsAndDeclinesDeleteNothing)
{
    TfrmError_clear dialog;
    dialog.bcmdDeleteClick();
    EXPECT_EQ(messages, QStringList{K("삭제할 테이블이 선택되지 않았습니다. ")});

    messages.clear();
    dialog.cbTable->setCurrentText("CTI");
    dialog.bcmdDeleteClick();
    EXPECT_EQ(messages, QStringList{K("삭제할 자료의 날짜가 선택되지 않았습니다. ")});

    // Asked and declined.
    messages.clear();
    dialog.edDay->setText("2014-03-01");
    answer = false;
    dialog.bcmdDeleteClick();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Oids("CTI").size(), 3);

    // Without the delete right: said as a failure, not as a finished job.
    messages.clear();
    answer = true;
    Dm->UserSettings.DELETEOK = 0;
    dialog.bcmdDeleteClick();
    EXPECT_EQ(Oids("CTI").size(), 3);
    EXPECT_EQ(messages, QStringList{K("자료를 삭제하지 못했습니다. ")});

    // A day without rows is said, and nothing is asked.
    messages.clear();
    questions.clear();
    dialog.edDay->setText("2020-01-01");
    dialog.bcmdDeleteClick();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages, QStringList{K("삭제할 자료가 없습니다. ")});
}

TEST_F(ErrorClearTest, CallRowsStayWithoutTheirWriter)
{
    // A program without the telephony subsystem has no writer of call rows: the clean-up
    // says it could not delete and leaves them.
    RegisterTelephony(nullptr);
    answer = true;
    TfrmError_clear dialog;
    dialog.cbTable->setCurrentText("CTI");
    dialog.edDay->setText("2014-03-01");
    dialog.rbWdate->setChecked(true);
    dialog.bcmdDeleteClick();
    EXPECT_EQ(Oids("CTI").size(), 3);
    EXPECT_EQ(messages, QStringList{K("자료를 삭제하지 못했습니다. ")});
}

} // namespace
