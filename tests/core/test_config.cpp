// The user's settings dialog on a real database: the password rule, the round trip of every
// page through the settings file and the user's row, the values that are none of a list's
// entries, the captions of the user-defined fields written row by row, and pictures of the
// pages.
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/users/Unconfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Decodes the UTF-8 bytes of a literal, so that Korean text compares equal to the QString that a
// control or the database returns. An empty literal gives an empty string, which the password
// cases use for "accepted".
QString K(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(ConfigPassword, RuleOfTheSettingsDialog)
{
    const QString admin = "dovrenix";
    // Each refused case breaks one rule alone: "ab12" mixes letters and digits but has 4
    // characters, "abcdef" and "123456" have 6 but no mix. "abc123" with exactly 6 is the shortest
    // that passes.
    struct Case
    {
        const char *password;
        const char *confirmation;
        const char *message; // empty: accepted
    } cases[] = {
        {"abc123", "abc124", "비밀번호 입력이 잘못되었습니다. 다시 입력해 주세요!"},
        {"ab12", "ab12", "비밀번호 입력은 최소 6자리 이상입니다. 다시 입력해 주세요!"},
        {"abcdef", "abcdef", "비밀번호는 숫자와 영문을 섞어서 사용해야 합니다."},
        {"123456", "123456", "비밀번호는 숫자와 영문을 섞어서 사용해야 합니다."},
        {"abc123", "abc123", ""},
        {"dovrenix", "dovrenix", ""}, // the reset password needs no digit
    };
    // Two cases expect the same message, so the password is printed to tell them apart.
    for (const Case &c : cases)
        EXPECT_EQ(CheckNewPassword(c.password, c.confirmation, admin), K(c.message)) << c.password;
}

class ConfigDialogTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since the next line already goes through Dm.
        DataModuleTest::SetUp();
        LoadUserSettings(Dm->UserSettings);
        // The tests read the USERINFO row of this user, so a save has to land there.
        Dm->UserSettings.user_id = "admin";
    }
    QString AddrInfoTitle(const QString &field)
    {
        return Scalar("SELECT FTITLE FROM ADDRINFO WHERE FNAME = ?", {field}).toString();
    }
};

// The settings are bent before LoadControls fills the controls from them; what the save wrote is
// then read back from outside the dialog.
TEST_F(ConfigDialogTest, SaveWritesTheSettingsFileAndTheUsersRow)
{
    UserSettings &s = Dm->UserSettings;
    s.prn_label_default = "xyz";
    s.list_starting_maxlist = "123";
    s.FONT_SIZE = 30;
    s.default_ddd = "999";
    s.backup_days = 8;
    TfrmConfig dialog(s);
    dialog.LoadControls();
    // Values that are none of the entries.
    EXPECT_TRUE(dialog.rgPrnlabel_default[0]->isChecked());
    // Unknown values part ways here. The text "123" falls back to an entry and is saved as that
    // entry, while 30 and 8 select nothing: the font size is then saved as 0, the backup period
    // stays 8.
    EXPECT_EQ(dialog.cbMaxlist->currentText(), K("전체자료"));
    EXPECT_EQ(dialog.cbFsize->currentIndex(), -1);
    EXPECT_EQ(dialog.cbBackupdays->currentIndex(), -1);
    EXPECT_TRUE(dialog.edUserpassword->text().isEmpty()) << "a stored password is never shown";

    dialog.edName->setText(K("홍길동"));
    dialog.edUphon->setText("010-1234-5678");
    dialog.edAddr1->setText(K("서울시 중구 세종대로 110"));
    dialog.cbConfigPwdchk->setChecked(true);
    dialog.rgNewpoint[1]->setChecked(true);
    dialog.rgForm_edit_position[2]->setChecked(true);
    dialog.cbAutotel->setChecked(false);
    // Stands in for the colour dialog, with true meaning that a colour was chosen. The low byte is
    // red, so the value reads blue, green, red from the left.
    TfrmConfig::SetColourChooser([](int, int &chosen) {
        chosen = 0x0000FF; // red
        return true;
    });
    dialog.GetTextcolor(0);
    // The chooser is static and outlives this dialog; left in place it would answer for later
    // tests too.
    TfrmConfig::SetColourChooser({});
    dialog.bcmdSaveClick();
    // The password boxes are still empty here, so this also shows that saving without a new
    // password raises no complaint.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();

    // A fresh object, so that the values can only come from what was saved and not from the
    // settings the dialog worked on.
    UserSettings reread;
    LoadUserSettings(reread);
    EXPECT_EQ(reread.uphon, "010-1234-5678");
    EXPECT_EQ(reread.show_config_pwd, 1);
    EXPECT_EQ(reread.newdata_point, 1);
    EXPECT_EQ(reread.form_edit_position, 2);
    EXPECT_EQ(reread.is_tel_autoform, 0);
    EXPECT_EQ(reread.NAME_FCOLOR, 0x0000FF);
    EXPECT_EQ(reread.prn_label_default, "No");
    EXPECT_EQ(reread.list_starting_maxlist, K("전체자료"));
    EXPECT_EQ(reread.FONT_SIZE, 0);
    EXPECT_EQ(reread.default_ddd, "");
    EXPECT_EQ(reread.backup_days, 8) << "a period that is no entry stays";
    EXPECT_EQ(Scalar("SELECT NAME FROM USERINFO WHERE USERID = 'admin'").toString(), K("홍길동"));
    EXPECT_EQ(Scalar("SELECT ADD11 FROM USERINFO WHERE USERID = 'admin'").toString(), K("서울시 중구 세종대로 110"));
}

TEST_F(ConfigDialogTest, APasswordIsCheckedLowerCasedAndStoredAsAHash)
{
    const QString before = Scalar("SELECT USERPWD FROM USERINFO WHERE USERID = 'admin'").toString();
    TfrmConfig dialog(Dm->UserSettings);
    dialog.LoadControls();
    // "abcd" is too short and also lacks a digit, yet just one message is expected: the length is
    // judged before the mix.
    dialog.edUserpassword->setText("abcd");
    dialog.edUserpassword2->setText("abcd");
    dialog.bcmdSaveClick();
    EXPECT_EQ(messages, QStringList{K("비밀번호 입력은 최소 6자리 이상입니다. 다시 입력해 주세요!")});
    EXPECT_EQ(Scalar("SELECT USERPWD FROM USERINFO WHERE USERID = 'admin'").toString(), before);

    // Without this the refusal above would still be in the list and fail the check after the
    // second save.
    messages.clear();
    for (QLineEdit *box : {dialog.edUserpassword, dialog.edUserpassword2}) {
        box->clear();
        box->setFocus();
        // Real key events, unlike setText, take the path of a typing user. The box was cleared
        // first, or the keys would be added to "abcd".
        QTest::keyClicks(box, "Secret12");
        EXPECT_EQ(box->text(), "secret12");
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    }
    dialog.bcmdSaveClick();
    EXPECT_TRUE(messages.isEmpty());
    const QString after = Scalar("SELECT USERPWD FROM USERINFO WHERE USERID = 'admin'").toString();
    EXPECT_NE(after, before);
    EXPECT_FALSE(after.contains("secret12"));
}

TEST_F(ConfigDialogTest, CaptionsAreWrittenRowByRowAndReachTheTitleTableOnClose)
{
    {
        TfrmConfig dialog(Dm->UserSettings);
        dialog.pcPage->setCurrentWidget(dialog.tsField);
        ASSERT_TRUE(dialog.FieldTitles());
        ASSERT_GT(dialog.dgField->model()->rowCount(), 0);
        // Remembers which row the double click changes, so that the table can be asked for the
        // same one.
        const QString field = dialog.FieldTitles()->AsString("FNAME");
        // Replaces the input box. The text has 22 characters; the first 17 end just after "the",
        // so the cut and the apostrophe are both tested by one caption.
        TfrmConfig::SetCaptionInput([](const QString &, QString &entered) {
            entered = K("고객's grade of the list");
            return true;
        });
        dialog.dgFieldDblClick(0);
        TfrmConfig::SetCaptionInput({});
        // Committed at once, cut to 17 characters, apostrophe kept.
        EXPECT_EQ(AddrInfoTitle(field), K("고객's grade of the"));
        const int rows = dialog.dgField->model()->rowCount();
        EXPECT_FALSE(dialog.dgField->model()->insertRow(rows)) << "the caption page never gains a row";
        dialog.reject(); // cancel keeps the caption and reloads the titles
        // Looks in the titles held in memory, which other windows would use, not in the table
        // again.
        bool found = false;
        for (const auto &entry : Dm->UserSettings.field_titles)
            found = found || entry.FTITLE == K("고객's grade of the");
        EXPECT_TRUE(found);
    }
}

TEST_F(ConfigDialogTest, ScreenPicturesOfEveryPage)
{
    TfrmConfig dialog(Dm->UserSettings);
    dialog.LoadControls();
    dialog.edName->setText(K("홍길동"));
    dialog.resize(640, 560);
    // The names follow the order of the tabs, and the loop's bound of 5 must match their number.
    const char *names[] = {"config_user.png", "config_fields.png", "config_other.png", "config_upgrade.png",
                           "config_backup.png"};
    for (int i = 0; i < 5; ++i) {
        dialog.pcPage->setCurrentIndex(i);
        const QImage image = SaveScreenshot(&dialog, names[i]);
        EXPECT_FALSE(image.isNull());
    }
    EXPECT_EQ(dialog.pcPage->tabText(0), K("사용자설정"));
    EXPECT_EQ(dialog.pcPage->tabText(1), K("사용자 필드명"));
    EXPECT_EQ(dialog.windowTitle(), K("환경설정"));
    dialog.pcPage->setCurrentIndex(1);
    // Stops the test here if the page has no model, since the next lines dereference it.
    ASSERT_TRUE(dialog.dgField->model());
    EXPECT_EQ(dialog.dgField->model()->headerData(0, Qt::Horizontal).toString(), K("내용"));
    EXPECT_GT(dialog.dgField->model()->rowCount(), 0);
}

} // namespace
