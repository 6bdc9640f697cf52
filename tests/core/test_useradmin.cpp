// Tests of units Unuseradmin and Unuseredit: the rights string SHARE, the defaults of a new
// user, the editor's checks and boxes, and the list's delete rule, on a real copy of the
// delivered database.
#include "core/users/Unuseradmin.h"
#include "core/users/Unuseredit.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/users/Ungetkey.h"
#include "core/ui/Unmessage.h"
#include "core/users/Unpassword.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The six boxes written as "+" ticked and "-" unticked.
QString Shown(const ShareBoxes &b)
{
    QString s;
    for (bool on : b)
        s += on ? '+' : '-';
    return s;
}

// The reverse of Shown, so the tables can write boxes as text. The string must have at least six
// signs, since the loop reads one for each box without looking for the end.
ShareBoxes Boxes(const char *signs)
{
    ShareBoxes b{};
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = signs[i] == '+';
    return b;
}

// The boxes are read from positions 4, 9, 13, 15, 16 and 17, counted from 0. The first five are
// ticked by "1"; the sixth works the other way round and is ticked by "0". Any other character, or
// a missing one, leaves the box unticked.
TEST(ShareText, DecodeTable)
{
    struct Case
    {
        QString share;
        const char *boxes;
    };
    // In the row with the X, position 4 is neither digit, so the first box stays off, while the
    // "0" at position 17 ticks the last one.
    const std::vector<Case> cases = {
        {QString(), "------"}, // a blank is neither "0" nor "1"
        {NewUserShare(), "+++++-"},
        {QString(25, '1'), "+++++-"},
        {QString(25, '0'), "-----+"},
        {QStringLiteral("0000100001000101"), "++++--"}, // ends before position 16
        {QStringLiteral("00001000010001011"), "+++++-"},
        {QStringLiteral("0000X0000100010110"), "-+++++"},
        {QString(25, '0') + QStringLiteral("1111"), "-----+"}, // beyond 25 is cut
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.share.toStdString());
        EXPECT_EQ(Shown(DecodeShare(c.share)), QString::fromLatin1(c.boxes));
    }
    // The literal pins the default that the other tests use through NewUserShare(): position 17
    // holds "1", so the sixth box starts unticked.
    EXPECT_EQ(NewUserShare(), "00001000010001011100");
}

// Encoding changes the six box positions and keeps the rest of the text. An unticked sixth box is
// stored as "1", which is why "------" on an empty text ends in "001".
TEST(ShareText, EncodeTable)
{
    struct Case
    {
        QString share;
        const char *boxes;
        QString stored;
    };
    // With 30 times "x" the result is cut to 25 characters, and positions 4, 9, 13, 15, 16 and 17
    // become 1, 0, 1, 0, 1, 1 for "+-+-+-".
    const std::vector<Case> cases = {
        // Blanks stay before the written positions; trailing blanks go.
        {QString(), "------", QStringLiteral("    0    0   0 001")},
        {QString(), "+++++-", QStringLiteral("    1    1   1 111")},
        {NewUserShare(), "+++++-", NewUserShare()},
        {NewUserShare(), "------", QStringLiteral("00000000000000000100")},
        {QString(25, '1'), "-----+", QStringLiteral("1111011110111010001111111")},
        {QString(30, 'x'), "+-+-+-", QStringLiteral("xxxx1xxxx0xxx1x011xxxxxxx")},
        {QStringLiteral("abc  "), "------", QStringLiteral("abc 0    0   0 001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.share.toStdString() + " " + c.boxes);
        const QString stored = EncodeShare(c.share, Boxes(c.boxes));
        EXPECT_EQ(stored, c.stored);
        // Decoding the stored text must give the same boxes again, whatever the other positions
        // hold.
        EXPECT_EQ(Shown(DecodeShare(stored)), QString::fromLatin1(c.boxes));
    }
    // The working form is padded with blanks to 25 characters, so positions beyond a short stored
    // text can still be read and written.
    EXPECT_EQ(FormatShareText(QStringLiteral("1")), QStringLiteral("1") + QString(24, ' '));
}

// ---------------------------------------------------------------------------------------

const QString kIdMessage = U("사용자 아이디는 4자리 이상, 반드시 입력되어야 합니다.");
const QString kNameMessage = U("사용자 이름을 입력해 주세요. (한글3자리 이상)");
const QString kPwdMessage = U("비밀번호는 4자리 이상, 반드시 입력되어야 합니다.");
const QString kAdminDelete = U("관리자 ID는 삭제 할 수 없습니다");
const QString kDeleteQuestion = U("사용자를 지워도 사용자가 입력한 자료는 자동 삭제 되지 않습니다.\n"
                                  "삭제가 필요할 경우 미리 삭제후 사용자정보를 삭제해 주세요 !\n"
                                  "삭제 하시겠습니까 ?? ");
// The fixed time makes new keys predictable: year, month and day, then the time, then a counter,
// as in 240305:140709:000000.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

// The editor is driven from inside the list's own button handlers: a click on append or edit opens
// it through the runner, the runner calls driveEditor, and the handler goes on when that returns.
class UserAdminTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // The runner must be in place before a test opens the editor. It shows the window without
        // waiting for a user, so checks on visibility mean something.
        SetUserEditRunner([this](TfrmUserEdit &editor) {
            editor.show();
            if (driveEditor)
                driveEditor(editor);
        });
        admin = std::make_unique<TfrmUserAdmin>();
        // The list takes its time from this function, so dates and keys written by the tests can
        // be compared with literals.
        admin->Clock = [] { return kNow; };
        admin->show();
    }

    void TearDown() override
    {
        // The list window goes before the base class's TearDown, because its dataset works on the
        // database that the base fixture looks after.
        admin.reset();
        SetUserEditRunner({});
        // Each test of this fixture must also end with no notice raised, whatever else it checks.
        EXPECT_EQ(notices, 0);
        DataModuleTest::TearDown();
    }

    // Writes the row directly and so passes by the editor's checks and defaults. The password is
    // "pw-" followed by the id, which lets a test log in as this user; the refresh makes the row
    // visible to Locate.
    void AddUser(const QString &oid, const QString &id, const QString &share = QString())
    {
        Exec(QStringLiteral("INSERT INTO USERINFO (OID, USERID, USERPWD, NAME, DUTY, READOK, WRITEOK, DELETEOK, SHARE)"
                             " VALUES (?, ?, ?, ?, 'F', 'T', 'T', 'T', ?)"),
             {oid, id, HashPassword(QStringLiteral("pw-") + id), QStringLiteral("name ") + id, share});
        admin->fqrUser->Refresh();
    }

    QString Column(const QString &column, const QString &oid)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; callers pass
        // literals. The key is bound.
        return Scalar(QStringLiteral("SELECT %1 FROM USERINFO WHERE OID = ?").arg(column), {oid}).toString();
    }

    int Rows() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM USERINFO")).toInt(); }

    // Sets all three checked fields. Tests that edit an existing row set single fields instead,
    // because an empty password there means that the old one is kept.
    void Fill(TfrmUserEdit &e, const QString &id, const QString &name, const QString &pwd)
    {
        e.dbeId->setText(id);
        e.dbeName->setText(name);
        e.dbePwd->setText(pwd);
    }

    std::unique_ptr<TfrmUserAdmin> admin;
    // Left empty, the editor is merely shown and the handler goes on at once.
    std::function<void(TfrmUserEdit &)> driveEditor;
};

TEST_F(UserAdminTest, NewUserGetsItsDefaultsAndIsSavedWithAHashedPassword)
{
    // This runs during bcmdAppendClick() below, while the new row exists only in the dataset and
    // has not been written to the table.
    driveEditor = [&](TfrmUserEdit &e) {
        SqlDataSet &ds = *admin->fqrUser;
        EXPECT_EQ(ds.GetState(), SqlDataSet::State::Insert);
        EXPECT_EQ(ds.AsString("OID"), "240305:140709:000000");
        EXPECT_EQ(ds.AsString("READOK"), "T");
        EXPECT_EQ(ds.AsString("WRITEOK"), "T");
        EXPECT_EQ(ds.AsString("DELETEOK"), "T");
        EXPECT_EQ(ds.AsString("DUTY"), "F");
        EXPECT_EQ(ds.AsString("SHARE"), NewUserShare());
        EXPECT_EQ(ds.AsString("WDATE"), "2024-03-05");
        EXPECT_EQ(ds.AsString("EDATE"), "2024-03-05");
        // What the editor shows of it.
        EXPECT_TRUE(e.cbDaily->isChecked());
        EXPECT_TRUE(e.cbListReport->isChecked());
        EXPECT_TRUE(e.cbCash->isChecked());
        EXPECT_TRUE(e.cbCtiReport->isChecked());
        EXPECT_TRUE(e.cbDailydoc->isChecked());
        EXPECT_FALSE(e.cbDailydoc_mydata->isChecked());
        EXPECT_FALSE(e.dbcbDuty->isChecked());
        EXPECT_TRUE(e.dbcbDelete->isChecked());
        EXPECT_FALSE(e.dbeId->isReadOnly());
        EXPECT_TRUE(e.bcmdSave->isEnabled());
        // While a new row is open the way out is to save it or to close the window by its frame;
        // the close button is disabled.
        EXPECT_FALSE(e.bcmdClose->isEnabled());
        EXPECT_EQ(e.dbePwd->echoMode(), QLineEdit::Password);

        // The quote in the password checks that it passes through hashing, saving and login
        // unharmed.
        Fill(e, QStringLiteral("park"), U("박영희"), QStringLiteral("pw'1234"));
        e.DBEdit4->setText(QStringLiteral("010-9999-0000"));
        e.dbeKphone->setText(QStringLiteral("305"));
        e.cbDailydoc_mydata->setChecked(true);
        e.bcmdSave->click();
        EXPECT_FALSE(e.isVisible());
    };
    const int before = Rows();
    admin->bcmdAppendClick();
    EXPECT_EQ(Rows(), before + 1);
    EXPECT_EQ(admin->OidCounter, 1);
    // The global editor pointer must be cleared once the editor has closed, so nothing can reach a
    // window that is gone.
    EXPECT_EQ(frmUserEdit, nullptr);
    const QString oid = QStringLiteral("240305:140709:000000");
    EXPECT_EQ(Column("USERID", oid), "park");
    EXPECT_EQ(Column("NAME", oid), U("박영희"));
    EXPECT_EQ(Column("HPHONE", oid), "010-9999-0000");
    EXPECT_EQ(Column("KPHONE", oid), "305");
    // Ticking the sixth box turned position 17 of the default from "1" to "0"; the other positions
    // are unchanged.
    EXPECT_EQ(Column("SHARE", oid), "00001000010001011000");
    EXPECT_EQ(Column("MYDATA", oid), "0");
    EXPECT_EQ(Column("ISUSE", oid), "1");
    // The stored value must not contain the typed password, and verification has to go through
    // VerifyPassword rather than a comparison of texts.
    const QString hash = Column("USERPWD", oid);
    EXPECT_FALSE(hash.contains(QLatin1String("pw'1234")));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("pw'1234"), hash));
    UserSettings s;
    EXPECT_TRUE(LoginCheck(QStringLiteral("park"), QStringLiteral("pw'1234"), s));
    EXPECT_EQ(s.DUTY, 0);
    EXPECT_TRUE(messages.isEmpty());

    // The next new row counts on.
    driveEditor = [&](TfrmUserEdit &e) {
        // The clock still shows the same second, so only the counter keeps this key apart from the
        // first one.
        EXPECT_EQ(admin->fqrUser->AsString("OID"), "240305:140709:000001");
        e.reject(); // the window frame: the row is dropped
    };
    admin->bcmdAppendClick();
    EXPECT_EQ(Rows(), before + 1);
    // Closing the window without saving must cancel the insert; a dataset left in the Insert state
    // would carry the half-made row into the next action.
    EXPECT_EQ(admin->fqrUser->GetState(), SqlDataSet::State::Browse);
}

// The first failing check ends the save, so one message appears even if several fields are wrong:
// "abc" with no name and no password gives only the message about the id.
TEST_F(UserAdminTest, SaveChecksIdNameAndPasswordInThatOrder)
{
    struct Case
    {
        QString id;
        QString name;
        QString password;
        QString message; // empty: saved
    };
    // Lengths are counted in bytes with two for a Korean syllable, so two syllables reach the
    // minimum of 4, while one syllable or "abc" does not.
    const std::vector<Case> cases = {
        {QStringLiteral("abc"), QString(), QString(), kIdMessage},
        {QStringLiteral("abc "), U("홍길동"), QStringLiteral("1234"), QString()}, // blanks count, as typed
        {QStringLiteral("abcd"), U("홍"), QString(), kNameMessage},
        {QStringLiteral("abcd"), QStringLiteral("abc"), QStringLiteral("12"), kNameMessage},
        {QStringLiteral("abcd"), U("홍길"), QStringLiteral("123"), kPwdMessage}, // two syllables are 4 bytes
        {QStringLiteral("abcd"), U("홍길"), QString(), kPwdMessage},
        {U("홍길"), U("홍길"), U("비번"), QString()},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString() + "/" + c.name.toStdString() + "/" + c.password.toStdString());
        messages.clear();
        const int before = Rows();
        // Each call moves the clock on by one second, so rows added in the loop also differ in the
        // time part of their keys.
        admin->Clock = [&n] { return kNow.addSecs(++n); };
        driveEditor = [&](TfrmUserEdit &e) {
            Fill(e, c.id, c.name, c.password);
            const bool saved = e.bcmdSaveClick();
            EXPECT_EQ(saved, c.message.isEmpty());
            // A refused save leaves the window open and the row in the Insert state, so the user
            // can correct the input and try again.
            EXPECT_EQ(e.isVisible(), !saved);
            if (!saved) {
                EXPECT_EQ(admin->fqrUser->GetState(), SqlDataSet::State::Insert);
            }
        };
        admin->bcmdAppendClick();
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        // The refused cases return from the runner with the editor still open; the list must then
        // drop the row, so the count stays the same.
        EXPECT_EQ(Rows(), before + (c.message.isEmpty() ? 1 : 0));
    }
}

TEST_F(UserAdminTest, EditingKeepsTheIdAndThePasswordUnlessANewOneIsTyped)
{
    AddUser(QStringLiteral("o1"), QStringLiteral("kim1"));
    ASSERT_TRUE(admin->fqrUser->Locate("OID", QStringLiteral("o1")));
    driveEditor = [&](TfrmUserEdit &e) {
        EXPECT_TRUE(e.dbeId->isReadOnly());
        EXPECT_TRUE(e.dbePwd->text().isEmpty()); // the stored hash is never shown
        EXPECT_TRUE(e.dbcbDuty->isEnabled());
        // Only the name and the administrator box are changed. The password stays empty, which
        // must pass the length check here and leave the stored hash alone.
        e.dbeName->setText(QStringLiteral("renamed"));
        e.dbcbDuty->setChecked(true);
        EXPECT_TRUE(e.bcmdSaveClick());
    };
    admin->bcmdEditClick();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Column("NAME", "o1"), "renamed");
    EXPECT_EQ(Column("DUTY", "o1"), "T");
    // The edit date comes from the list's clock; AddUser set none.
    EXPECT_EQ(Column("EDATE", "o1"), "2024-03-05");
    UserSettings s;
    EXPECT_TRUE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("pw-kim1"), s));
    EXPECT_EQ(s.DUTY, 1);

    // A short new password is refused; a long one replaces the old.
    driveEditor = [&](TfrmUserEdit &e) {
        // Both attempts happen in one opening of the editor, which shows that a refusal does not
        // end the edit.
        e.dbePwd->setText(QStringLiteral("abc"));
        EXPECT_FALSE(e.bcmdSaveClick());
        e.dbePwd->setText(QStringLiteral("fresh99"));
        EXPECT_TRUE(e.bcmdSaveClick());
    };
    admin->bcmdEditClick();
    EXPECT_EQ(messages, QStringList({kPwdMessage}));
    // Success with the new password alone would not prove a replacement, so the old one is tried
    // as well.
    EXPECT_FALSE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("pw-kim1"), s));
    EXPECT_TRUE(LoginCheck(QStringLiteral("kim1"), QStringLiteral("fresh99"), s));
}

TEST_F(UserAdminTest, AnEmptyShareShowsNoBoxAndSavesOnlyTheBoxPositions)
{
    AddUser(QStringLiteral("o1"), QStringLiteral("kim1"), QString());
    ASSERT_TRUE(admin->fqrUser->Locate("OID", QStringLiteral("o1")));
    driveEditor = [&](TfrmUserEdit &e) {
        // The sixth box is off too: it needs a "0" at its position, and an empty text has none.
        for (QCheckBox *b : {e.cbDaily, e.cbListReport, e.cbCash, e.cbCtiReport, e.cbDailydoc, e.cbDailydoc_mydata})
            EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        e.cbCash->setChecked(true);
        EXPECT_TRUE(e.bcmdSaveClick());
    };
    admin->bcmdEditClick();
    // Cash is position 13 and becomes "1". The other boxes are written as unticked, which is "0"
    // for four of them and "1" for the last; positions without a box stay blank.
    EXPECT_EQ(Column("SHARE", "o1"), QStringLiteral("    0    0   1 001"));
}

TEST_F(UserAdminTest, AdministratorBoxes)
{
    // The delivered admin row: the administrator box is locked on.
    Exec(QStringLiteral("UPDATE USERINFO SET DUTY = 'F', WRITEOK = 'F', DELETEOK = 'F' WHERE OID = 'admin_oid'"));
    // The row was changed by direct SQL, so the list must read it again before the editor opens on
    // it.
    admin->fqrUser->Refresh();
    ASSERT_TRUE(admin->fqrUser->Locate("OID", QStringLiteral("admin_oid")));
    // The table holds "F" in all three columns at this point, so the ticks seen here come from the
    // editor's rule for this row.
    driveEditor = [&](TfrmUserEdit &e) {
        EXPECT_TRUE(e.dbcbDuty->isChecked());
        EXPECT_FALSE(e.dbcbDuty->isEnabled());
        EXPECT_TRUE(e.dbcbWrite->isChecked());
        EXPECT_TRUE(e.dbcbDelete->isChecked());
        // The write box is hidden but still carries a value that is saved, as the WRITEOK check
        // after the edit shows.
        EXPECT_FALSE(e.dbcbWrite->isVisibleTo(&e));
        e.dbePwd->clear();
        EXPECT_TRUE(e.bcmdSaveClick());
    };
    admin->bcmdEditClick();
    EXPECT_EQ(Column("DUTY", "admin_oid"), "T");
    EXPECT_EQ(Column("WRITEOK", "admin_oid"), "T");
    EXPECT_EQ(Column("DELETEOK", "admin_oid"), "T");

    // A new row typed "Admin" is an ordinary user to the editor; ticking the administrator
    // box ticks write and delete, unticking it leaves them.
    driveEditor = [&](TfrmUserEdit &e) {
        Fill(e, QStringLiteral("Admin"), QStringLiteral("other"), QStringLiteral("pass1"));
        e.dbcbDelete->setChecked(false);
        e.dbcbWrite->setChecked(false);
        EXPECT_TRUE(e.dbcbDuty->isEnabled());
        e.dbcbDuty->setChecked(true);
        EXPECT_TRUE(e.dbcbWrite->isChecked());
        EXPECT_TRUE(e.dbcbDelete->isChecked());
        // Unticking does not bring back the earlier state: write and delete were off before the
        // administrator box was ticked, and they stay on now.
        e.dbcbDuty->setChecked(false);
        EXPECT_TRUE(e.dbcbWrite->isChecked());
        EXPECT_TRUE(e.dbcbDelete->isChecked());
        // Delete is taken away on its own afterwards, which is why the saved row has WRITEOK "T"
        // but DELETEOK "F".
        e.dbcbDelete->setChecked(false);
        EXPECT_TRUE(e.bcmdSaveClick());
    };
    admin->bcmdAppendClick();
    const QString oid = QStringLiteral("240305:140709:000000");
    EXPECT_EQ(Column("USERID", oid), "Admin");
    EXPECT_EQ(Column("DUTY", oid), "F");
    EXPECT_EQ(Column("WRITEOK", oid), "T");
    EXPECT_EQ(Column("DELETEOK", oid), "F");
}

// The refusal goes by the user id without regard to case, not by the key: o1 and o2 are ordinary
// keys but hold "Admin" and "ADMIN".
TEST_F(UserAdminTest, DeleteRefusesTheAdministratorInAnyCaseAndAsksForOthers)
{
    AddUser(QStringLiteral("o1"), QStringLiteral("Admin"));
    AddUser(QStringLiteral("o2"), QStringLiteral("ADMIN"));
    AddUser(QStringLiteral("o3"), QStringLiteral("kim1"));
    struct Case
    {
        QString oid;
        bool answer;
        bool asked;
        bool deleted;
    };
    // The administrator rows get the answer yes, so only the rule can be keeping them. The two o3
    // rows depend on their order: the refusal must come first, as the second one removes the user.
    const std::vector<Case> cases = {
        {QStringLiteral("admin_oid"), true, false, false},
        {QStringLiteral("o1"), true, false, false},
        {QStringLiteral("o2"), true, false, false},
        {QStringLiteral("o3"), false, true, false},
        {QStringLiteral("o3"), true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oid.toStdString());
        messages.clear();
        // Both logs are cleared for each row because the checks compare whole lists, and an entry
        // left from the row before would fail them.
        questions.clear();
        answer = c.answer;
        ASSERT_TRUE(admin->fqrUser->Locate("OID", c.oid));
        admin->bcmdDeleteClick();
        EXPECT_EQ(questions, c.asked ? QStringList({kDeleteQuestion}) : QStringList());
        EXPECT_EQ(messages, c.asked ? QStringList() : QStringList({kAdminDelete}));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE OID = ?"), {c.oid}).toInt(),
                  c.deleted ? 0 : 1);
    }
}

// The table accepts the same USERID twice, so changes and deletes have to find their row by OID;
// going by the id would touch both twins.
TEST_F(UserAdminTest, TwoRowsOfOneIdAreChangedAndDeletedByTheirOwnKey)
{
    AddUser(QStringLiteral("o1"), QStringLiteral("twin"));
    AddUser(QStringLiteral("o2"), QStringLiteral("twin"));
    ASSERT_TRUE(admin->fqrUser->Locate("OID", QStringLiteral("o2")));
    driveEditor = [&](TfrmUserEdit &e) {
        e.dbeName->setText(QStringLiteral("second"));
        EXPECT_TRUE(e.bcmdSaveClick());
    };
    admin->bcmdEditClick();
    EXPECT_EQ(Column("NAME", "o1"), "name twin");
    EXPECT_EQ(Column("NAME", "o2"), "second");
    answer = true;
    // The edit was made on o2, so the list is moved to the other twin before the delete.
    ASSERT_TRUE(admin->fqrUser->Locate("OID", QStringLiteral("o1")));
    admin->bcmdDeleteClick();
    // One remaining row with the id, still named "second", shows that the delete took o1 and
    // nothing else.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE USERID = 'twin'")).toInt(), 1);
    EXPECT_EQ(Column("NAME", "o2"), "second");
}

TEST_F(UserAdminTest, ListShowsItsColumnsAndClosesItsDataset)
{
    EXPECT_TRUE(admin->fqrUser->IsActive());
    EXPECT_EQ(admin->windowTitle(), U("사용자 관리"));
    const QStringList titles = {U("사용자 ID"), U("이름"), U("휴대폰"), U("전화번호"), U("내선"), QStringLiteral("E-Mail")};
    // This has to stop the test on a mismatch, since the loop below uses the titles' indexes as
    // column numbers.
    ASSERT_EQ(admin->dsUser->columnCount(), int(titles.size()));
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(admin->dsUser->headerData(i, Qt::Horizontal).toString(), titles[i]);
    // The delivered database holds a single user, the admin row.
    EXPECT_EQ(admin->dsUser->rowCount(), 1);
    admin->bcmdCloseClick();
    EXPECT_FALSE(admin->fqrUser->IsActive());
}

} // namespace
