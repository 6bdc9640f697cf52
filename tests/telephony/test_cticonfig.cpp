// The telephony settings dialog on a program folder and a copy of the database: cti.ini
// written by the dialog is byte for byte the file it loaded, typed values reach their keys,
// the checks that refuse a save, the interlocks and the pages shown per device kind, the
// installer mode and its defaults file, the recording notice, the trunk numbers of PHONELIST,
// the carrier-line button and the main window's menu item; and a picture of the dialog.
#include "telephony/settings/Uncticonfig.h"
#include "telephony/ctiserver/Unctiserver.h"
#include "telephony/settings/Unctisettings.h"

#include "CtiFixture.h"
#include "PhoneLinkFixture.h"
#include "SoundFiles.h"
#include "telephony/ui/Unsoundplayer.h"
#include "telephony/ipphone/Unphonediscovery.h"

#include "core/data/Undataset.h"
#include "core/services/OpenWindows.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unlistwindow.h"
#include "core/text/Uncodec.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Undialogrun.h"
#include "core/users/Unrights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMediaPlayer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// Shared fixture of the dialog tests. Yes/no questions are answered from the answer field and
// logged in questions, so no test stops at a message box, and the device kind of the server is put
// back after each test.
class CtiConfigTest : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        // The lambda reads answer when a question is asked, not when it is installed, so a test
        // can change its reply halfway, as the trunk number test does before its second delete.
        SetQuestionAnswerer([this](const QString &q) {
            questions << q;
            return answer;
        });
    }
    void TearDown() override
    {
        // The answerer holds this, so it is taken away while the fixture is still whole, before
        // the base class tears down what it set up.
        SetQuestionAnswerer({});
        // The device kind is kept outside the fixture. Without this reset, the 16 set by one of
        // the CtiConfigKinds cases would still be in force when the next test opens its dialog.
        SetCtiServerDeviceKind(0);
        CtiDatabaseTest::TearDown();
    }
    // Builds the dialog and runs its FormShow step by hand instead of entering a modal loop, so
    // the test keeps control and can set boxes and press buttons directly. The caller owns the
    // dialog, and whatever it is meant to load has to be stored before this call.
    std::unique_ptr<TfrmCtiConfig> Open(bool installer = false)
    {
        auto d = std::make_unique<TfrmCtiConfig>(nullptr, installer);
        d->FormShow();
        return d;
    }
    // Returns the raw bytes, not parsed values, so that order, line ends and encoding count in a
    // comparison. The refusal tests also take an empty result to mean that nothing was written.
    QByteArray Ini() { return folder->ReadFile("system/cti.ini"); }
    // Asks the tab widget for the visibility of the tab, not of the page: a page behind another
    // tab is hidden as a widget though its tab is shown. A page that is not in the widget has
    // index -1 and counts as not shown.
    static bool PageShown(TfrmCtiConfig &d, QWidget *page)
    {
        return d.pcCticonfig->isTabVisible(d.pcCticonfig->indexOf(page));
    }

    QStringList questions;
    bool answer = true;
};

// ---------------------------------------------------------------- round trip

struct TripCase
{
    const char *what;
    // Applied on top of the defaults already loaded, so a case lists just the values it cares
    // about.
    std::function<void(CtiSettings &)> set;
};

// GoogleTest finds this overload by argument lookup and prints the case by its text; without it a
// failure would show the parameter as a dump of bytes.
void PrintTo(const TripCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiConfigRoundTrip : public CtiConfigTest, public ::testing::WithParamInterface<TripCase>
{
};

// The reference file is written by SaveCtiSettings, then loaded and saved again by the dialog with
// nothing touched. A control that cannot hold a stored value, or a save that reorders or adds a
// key, shows up as a difference in the bytes.
TEST_P(CtiConfigRoundTrip, SavingUnchangedWritesTheSameBytes)
{
    CtiSettings s;
    LoadCtiSettings(s); // the defaults of this program folder
    GetParam().set(s);
    ASSERT_TRUE(SaveCtiSettings(s));
    const QByteArray before = Ini();
    // Two empty files would compare equal, so the reference has to hold something before the
    // comparison means anything.
    ASSERT_FALSE(before.isEmpty());
    auto d = Open();
    ASSERT_TRUE(d->bcmdSaveClick()) << messages.join("\n").toStdString();
    const QByteArray after = Ini();
    EXPECT_EQ(after, before) << GetParam().what << "\n" << after.toStdString();
    EXPECT_EQ(messages.last(), U("새로운 환경을 적용 하시려면 프로그램을 종료한 후 다시 실행해 주세요 !"));
    EXPECT_EQ(CtiSettingsChangedMark(), 1);
    // The mark lives outside the fixture and TearDown does not reset it, so the test puts it back
    // after checking that the save raised it.
    CtiSettingsChangedMark() = 0;
    // Secrets stay private to the user.
    EXPECT_EQ(QFile(folder->File("system/cti.ini")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CtiConfigRoundTrip,
    ::testing::Values(
        TripCase{"defaults", [](CtiSettings &) {}},
        TripCase{"Korean values",
                 [](CtiSettings &s) {
                     s.rec_path = U("/자료/녹취 파일");
                     s.cti_connect_sound_file = U("/소리/등록자 벨.wav");
                     s.cti_connect_sound_file2 = U("/소리/미등록자 벨.wav");
                     s.cti_rec_player = U("/프로그램/재생기");
                     s.view_main_fontname = U("맑은 고딕");
                     s.view_sub_fontname = U("굴림체");
                     s.cti_callme = U("당겨");
                     s.voip_ftp_upload_url = U("http://녹취.example/자료");
                 }},
        TripCase{"passwords with every kind of character",
                 [](CtiSettings &s) {
                     // Kind 16 is the IP-PBX. Choosing a network device ticks the start and the
                     // call log, so the case stores both as 1, the state a file saved by the
                     // dialog would have.
                     s.device_offset = 16;
                     s.autorun = 1;
                     s.is_info_save = 1;
                     s.cti_mypbx_ip = "pbx.office.local";
                     s.cti_mypbx_port = 5039;
                     s.cti_mypbx_id = "manager";
                     // Blank, semicolon, equals sign, quotes and hash can all mean something to an
                     // INI reader. One that took the semicolon for the start of a comment would
                     // return just "p@ss", and the saved file would then differ.
                     s.cti_mypbx_pwd = U("p@ss;w=rd \"비밀\"#1");
                     s.voip_ftp_upload_mode = 1;
                     s.voip_ftp_upload_domain = "10.1.2.3";
                     s.voip_ftp_upload_port = "2121";
                     s.voip_ftp_upload_id = "rec";
                     s.voip_ftp_upload_password = U("녹=취;pw");
                 }},
        TripCase{"the IP phone",
                 [](CtiSettings &s) {
                     s.device_offset = 13;
                     s.autorun = 1;
                     s.is_info_save = 1;
                     s.voip_moimstone_ip = "192.168.0.77";
                     s.voip_moimstone_port = "7532";
                     s.voip_moimstone_id = "phone";
                     s.voip_moimstone_password = "zz9!";
                     // A stored 0 has to come back as 0, here for the model and in the next line
                     // for the ring volume, and not be taken for a missing key and replaced by a
                     // default.
                     s.voip_moimstone_model = 0;
                     s.voip_moimstone_vol_rington = 0;
                     s.voip_moimstone_vol_handset = 10;
                     s.voip_moimstone_mic_speaker = 3;
                     s.voip_moimstone_cfa_number = "01098765432";
                     s.voip_moimstone_auto_recording_skiptime = "4.5";
                     s.cti_phone_view = 0;
                 }},
        TripCase{"a CTI-server client with every choice off its default",
                 [](CtiSettings &s) {
                     s.is_autoip = 1;
                     s.main_ip = "192.168.10.5";
                     s.main_port = 4060;
                     s.cti_ddd = "064";
                     s.cti_keyphoneno = "0701234567";
                     s.cti_keyphone_cid_mode = 2;
                     s.cti_popup_mode = 2;
                     s.maninfo_mode = 1;
                     s.view_time = 25;
                     s.cti_is_in2in_skip = 0;
                     s.cti_connect_sound = 1;
                     s.auto_recording = 1;
                     s.view_main_fontsize = 40;
                     s.view_main_fontbold = 1;
                     s.view_sub_fontsize = 6;
                     s.view_sub_fontbold = 1;
                 }},
        TripCase{"a serial box kind the dialog does not offer",
                 [](CtiSettings &s) {
                     // Kind 7 has no button in the dialog, so none of the three is ticked when it
                     // opens. The save must then keep the stored number instead of writing the 0
                     // that stands for no device.
                     s.device_offset = 7;
                     s.com_port = "/dev/ttyS1";
                     s.is_public = 1;
                     s.view_time = 15; // not on the list: kept
                     s.cti_ddd = "0999"; // not on the list: kept
                 }}),
    NameFromWhat());

// cti.ini saved by an editor that writes UTF-8 with a byte-order mark: the telephone
// settings of its first section still reach the dialog, and saving keeps the editor's file.
TEST_F(CtiConfigTest, AFileWithAByteOrderMarkKeepsItsTelephoneSettings)
{
    // The mark stands directly before the first section header. A reader that keeps it as part of
    // the line does not recognise [CTI_INFO] and loses every key below it. The escape \xBF ends at
    // the bracket because that is not a hex digit; a digit or a letter from A to F in its place
    // would be read into the escape.
    folder->WriteFile("system/cti.ini", "\xEF\xBB\xBF[CTI_INFO]\r\ncti_ddd=031\r\ncti_keyphoneno=207\r\ncti_mypbx_id=" +
                                            QByteArray("관리자") + "\r\n");
    auto d = Open();
    EXPECT_EQ(d->cbDdd->currentText(), "031");
    EXPECT_EQ(d->edKeyphoneno->text(), "207");
    EXPECT_EQ(d->edMypbxId->text(), U("관리자"));
    ASSERT_TRUE(d->bcmdSaveClick());
    const QByteArray saved = Ini();
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF[CTI_INFO]"));
    EXPECT_TRUE(saved.contains("cti_mypbx_id=" + QByteArray("관리자"))) << saved.toStdString();
    // A writer that failed to recognise the header behind the mark would add a second [CTI_INFO]
    // section, and the count would be 2.
    EXPECT_EQ(saved.count("[CTI_INFO]"), 1);
}

TEST_F(CtiConfigTest, TypedValuesReachTheirKeys)
{
    auto d = Open();
    d->cbDdd->setEditText("031");
    d->edKeyphoneno->setText("201");
    // click() rather than setChecked(), because the test wants what a user's press sets off:
    // autorun and is_info_save are expected as 1 below though the test never touches their boxes.
    d->rbVoip_mypbx->click();
    d->edMypbxIp->setText("10.0.0.9");
    d->edMypbxport->setText("5040");
    d->edMypbxId->setText(U("관리자"));
    d->edMypbxPassword->setText("s3cret");
    d->rbFtpdir->click();
    d->edFtpdir_ip->setText("rec.example.net");
    d->edFtpdir_url->setText("http://rec.example.net/voice");
    d->cbSkiptime->setCurrentText("3.5");
    d->cbViewtimes->setCurrentText("30");
    // The position in the button array is the stored value: button 0 is expected to come back as
    // cti_popup_mode 0, and the same holds for rbCidmode in the next line.
    d->rbPopup_mode[0]->click();
    d->rbCidmode[0]->click();
    d->seMainFontsize->setValue(22);
    d->rsbSpeaker_vol->setValue(2);
    ASSERT_TRUE(d->bcmdSaveClick());
    CtiSettings s;
    // The values are read back from the file into a fresh structure, so the checks below do not
    // depend on what the dialog still holds in memory.
    LoadCtiSettings(s);
    EXPECT_EQ(s.cti_ddd, "031");
    EXPECT_EQ(s.cti_keyphoneno, "201");
    EXPECT_EQ(s.device_offset, 16);
    EXPECT_EQ(s.autorun, 1); // a network device ticks the start and the call log
    EXPECT_EQ(s.is_info_save, 1);
    EXPECT_EQ(s.cti_mypbx_ip, "10.0.0.9");
    EXPECT_EQ(s.cti_mypbx_port, 5040);
    EXPECT_EQ(s.cti_mypbx_id, U("관리자"));
    EXPECT_EQ(s.cti_mypbx_pwd, "s3cret");
    EXPECT_EQ(s.voip_ftp_upload_mode, 1);
    EXPECT_EQ(s.voip_ftp_upload_domain, "rec.example.net");
    EXPECT_EQ(s.voip_ftp_upload_url, "http://rec.example.net/voice");
    EXPECT_EQ(s.voip_moimstone_auto_recording_skiptime, "3.5");
    EXPECT_EQ(s.view_time, 30);
    EXPECT_EQ(s.cti_popup_mode, 0);
    EXPECT_EQ(s.cti_keyphone_cid_mode, 0);
    EXPECT_EQ(s.view_main_fontsize, 22);
    EXPECT_EQ(s.voip_moimstone_vol_speaker, 2);
    // Besides the file, the settings the running program holds have to be renewed by the save.
    EXPECT_EQ(Dm->CtiSettings.cti_mypbx_ip, "10.0.0.9");
}

// The ring sounds are chosen in the file dialog of their buttons; the path is kept as
// chosen (a lower-cased one names another file here) and a ring plays it.
TEST_F(CtiConfigTest, ChosenRingSoundsKeepTheirPathAndPlayAtARing)
{
    QDir().mkpath(folder->File("Sounds"));
    const QString known = folder->File("Sounds/Known Caller.WAV"), unknown = folder->File("Sounds/Unknown.mp3");
    ASSERT_TRUE(WriteToneWav(known, 3000));
    ASSERT_TRUE(WriteSilentMp3(unknown, 3000));
    auto d = Open();
    const struct
    {
        QToolButton *button;
        QString file;
    } choices[] = {{d->sbSound_find, known}, {d->sbSound_notfind, unknown}};
    for (const auto &c : choices) {
        // click() below does not return until the file dialog closes, so the answer is queued
        // first. The zero timer fires inside the event loop of that dialog, where it is the active
        // modal widget. The path is copied into the lambda, and a failed ASSERT in it leaves the
        // lambda, not the test.
        QTimer::singleShot(0, [file = c.file] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(file);
            // QFileDialog declares accept() as protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        c.button->click();
    }
    d->cbInsound->setChecked(true);
    ASSERT_TRUE(d->bcmdSaveClick());
    CtiSettings s;
    LoadCtiSettings(s);
    EXPECT_EQ(s.cti_connect_sound, 1);
    EXPECT_EQ(s.cti_connect_sound_file, known);
    EXPECT_EQ(s.cti_connect_sound_file2, unknown);

    // A ring of a number not in the contact book plays the second file.
    d.reset();
    // The contact is stored as "010)1234-5678" while the ring below brings "01012345678", so the
    // lookup has to match on the digits and pass over the punctuation.
    AddContact("addr-1", U("홍길동"), U("한국상사"), U("010)1234-5678"));
    FakeContactList list;
    Forms()->frmListdata = &list;
    // The unknown number rings first and the known one second, so the second pass also proves that
    // the player moves on from the first file to the other one.
    for (const auto &[number, file] : {std::pair{"0212345678", unknown}, std::pair{"01012345678", known}}) {
        CtiEngine().Ring(Ring(number), nullptr);
        QMediaPlayer *player = nullptr;
        // Loading and starting a sound happen in the event loop, so the state is polled for up to
        // ten seconds. The player is looked up again at each poll because it may not exist before
        // the first sound is played.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // The player lives in the sound module, held by the object the sound hands out.
            QObject *holder = TelephonySubsystem()->Sound()->Player();
            player = holder ? holder->findChild<QMediaPlayer *>() : nullptr;
            return player && player->source() == QUrl::fromLocalFile(file)
                   && player->playbackState() == QMediaPlayer::PlayingState;
        }, 10000)) << number;
    }
}

// The stored 0 becomes 1 in the dialog's own copy as soon as it opens. That change must stay in
// memory: after a cancel the file still has the bytes it had before, with the 0 in it.
TEST_F(CtiConfigTest, OpeningAlwaysKeepsDownloadsDeletedEvenOnCancel)
{
    CtiSettings s;
    LoadCtiSettings(s);
    s.cti_download_delete = 0;
    SaveCtiSettings(s);
    const QByteArray before = Ini();
    auto d = Open();
    EXPECT_EQ(d->Settings.cti_download_delete, 1);
    EXPECT_TRUE(d->cbMydowndelete->isChecked());
    d->bcmdCancelClick();
    EXPECT_EQ(Ini(), before);
}

struct PortCase
{
    const char *what;
    const char *typed;
    int saved;
};

void PrintTo(const PortCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiConfigPort : public CtiConfigTest, public ::testing::WithParamInterface<PortCase>
{
};

// Text that is too short is replaced without a refusal: empty and "30" both save as 3060. The 3061
// case shows that a longer number is kept and not overwritten by the default, and 65535 is the
// largest value a 16-bit port can hold.
TEST_P(CtiConfigPort, ShortServerPortsBecome3060)
{
    auto d = Open();
    d->edCtimainport->setText(GetParam().typed);
    ASSERT_TRUE(d->bcmdSaveClick());
    CtiSettings s;
    LoadCtiSettings(s);
    EXPECT_EQ(s.main_port, GetParam().saved) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Ports, CtiConfigPort,
                         ::testing::Values(PortCase{"empty", "", 3060}, PortCase{"two digits", "30", 3060},
                                           PortCase{"a real port", "3061", 3061}, PortCase{"the highest port", "65535", 65535}),
                         NameFromWhat());

struct RefusalCase
{
    const char *what;
    // A pointer to member lets one test body fill any of the checked boxes; it is bound to the
    // opened dialog with the ->* operator.
    QLineEdit *TfrmCtiConfig::*edit;
    const char *text;
    bool refused;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiConfigRefusal : public CtiConfigTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// The program folder starts without a cti.ini and opening the dialog does not create one, so an
// empty read after a refusal proves that the checks ran before the first write.
TEST_P(CtiConfigRefusal, PortsAndAddressesAreCheckedBeforeAnythingIsWritten)
{
    const RefusalCase &c = GetParam();
    auto d = Open();
    (d.get()->*c.edit)->setText(U(c.text));
    const bool saved = d->bcmdSaveClick();
    EXPECT_EQ(saved, !c.refused) << c.what;
    EXPECT_EQ(Ini().isEmpty(), c.refused) << c.what;
    if (c.refused) {
        ASSERT_FALSE(messages.isEmpty());
        // The message has to quote the rejected text. The test is not met by accident, since the
        // one case with empty text is accepted and does not come here.
        EXPECT_TRUE(messages.last().contains(U(c.text))) << messages.last().toStdString();
        // The phone and exchange pages are hidden for some device kinds, yet their boxes are
        // checked all the same. Wherever the refusal leads the user, it must not leave a page
        // current whose tab is hidden.
        EXPECT_TRUE(PageShown(*d, d->pcCticonfig->currentWidget()));
    }
}

// The cases sit on both sides of each rule: 65536 is refused where 65535 passes in the port tests,
// 0 is refused though it is a number, and 300 is more than an address part can hold. A host name
// and "::1" pass, so the address check is not limited to dotted numbers.
INSTANTIATE_TEST_SUITE_P(
    Checks, CtiConfigRefusal,
    ::testing::Values(RefusalCase{"server port too high", &TfrmCtiConfig::edCtimainport, "70000", true},
                      RefusalCase{"server port not a number", &TfrmCtiConfig::edCtimainport, "abc", true},
                      RefusalCase{"server address out of range", &TfrmCtiConfig::edCtimainip, "300.1.1.1", true},
                      RefusalCase{"server address with a blank", &TfrmCtiConfig::edCtimainip, "my pc", true},
                      RefusalCase{"server address a host name", &TfrmCtiConfig::edCtimainip, "cti-server.office", false},
                      RefusalCase{"server address IPv6", &TfrmCtiConfig::edCtimainip, "::1", false},
                      RefusalCase{"exchange port zero", &TfrmCtiConfig::edMypbxport, "0", true},
                      RefusalCase{"exchange address with a slash", &TfrmCtiConfig::edMypbxIp, "10.0.0.1/24", true},
                      RefusalCase{"phone port one too high", &TfrmCtiConfig::edVoipport, "65536", true},
                      RefusalCase{"phone address in Korean", &TfrmCtiConfig::edVoipip, "전화기", true},
                      RefusalCase{"remote store port", &TfrmCtiConfig::edFtpdir_port, "21x", true},
                      RefusalCase{"remote store address", &TfrmCtiConfig::edFtpdir_ip, "ftp://host", true},
                      RefusalCase{"empty remote store", &TfrmCtiConfig::edFtpdir_ip, "", false}),
    NameFromWhat());

// ---------------------------------------------------------------- behaviour

TEST_F(CtiConfigTest, InterlocksBetweenSharingConnectingAndLogging)
{
    auto d = Open();
    // The starting state is set with setChecked() and the step under test is made with click(), as
    // a user would. Sharing and connecting exclude each other, so ticking one has to clear the
    // other, in both directions.
    d->cbCtiipauto->setChecked(true);
    d->cbCtipublic->click();
    EXPECT_TRUE(d->cbCtipublic->isChecked());
    EXPECT_FALSE(d->cbCtiipauto->isChecked());
    d->cbSavectiinfo->setChecked(true);
    d->cbCtiipauto->click();
    EXPECT_FALSE(d->cbCtipublic->isChecked());
    EXPECT_FALSE(d->cbSavectiinfo->isChecked());
    // Automatic recording needs the call log, unless the calls come from a server.
    d->cbAutorecording->click();
    EXPECT_FALSE(d->cbSavectiinfo->isChecked());
    // Recording is switched off again before the server connection is dropped, so that the third
    // click ticks it anew. Left on, that click would untick it and the rule that pulls in the call
    // log would not be tried.
    d->cbAutorecording->click();
    d->cbCtiipauto->click();
    d->cbAutorecording->click();
    EXPECT_TRUE(d->cbSavectiinfo->isChecked());
    // The remote store's panel follows its choice.
    d->rbFtpdir->click();
    // isVisibleTo() asks whether the panel would show if its page did, so the answer does not
    // depend on the dialog being on the screen or on which page is current.
    EXPECT_TRUE(d->pnFtpdir->isVisibleTo(d->tsRecord));
    d->rbNetdir->click();
    EXPECT_FALSE(d->pnFtpdir->isVisibleTo(d->tsRecord));
}

struct KindCase
{
    const char *what;
    // The device kind in cti.ini of this PC; serverKind is the one set for the CTI server. The two
    // are separate, and the second case has them differ.
    int stored;
    int serverKind;
    bool none, phone, pbx;            // the ticked device button
    bool moimstone, mypbx, phonelist; // pages shown
    bool in2in;
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiConfigKinds : public CtiConfigTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(CtiConfigKinds, PagesFollowTheDeviceKind)
{
    const KindCase &c = GetParam();
    CtiSettings s;
    LoadCtiSettings(s);
    s.device_offset = c.stored;
    SaveCtiSettings(s);
    // Set before the dialog opens, because the pages are arranged from both kinds while it is
    // being shown.
    SetCtiServerDeviceKind(c.serverKind);
    auto d = Open();
    EXPECT_EQ(d->rbNone->isChecked(), c.none) << c.what;
    EXPECT_EQ(d->rbMoimstone->isChecked(), c.phone) << c.what;
    EXPECT_EQ(d->rbVoip_mypbx->isChecked(), c.pbx) << c.what;
    EXPECT_EQ(PageShown(*d, d->tsMoimstone), c.moimstone) << c.what;
    EXPECT_EQ(PageShown(*d, d->tsMypbx), c.mypbx) << c.what;
    EXPECT_EQ(PageShown(*d, d->tsPhonelist), c.phonelist) << c.what;
    // These two pages do not depend on the kind: in all the cases the recording page is there and
    // the automatic answer page is not.
    EXPECT_TRUE(PageShown(*d, d->tsRecord)) << c.what;
    EXPECT_FALSE(PageShown(*d, d->tsAutoanswer)) << c.what;
    EXPECT_EQ(d->cbIn2inskip->isVisibleTo(d->tsBase), c.in2in) << c.what;
}

// In the second case this PC has no device but the server's kind is 16: the trunk number page
// appears, while the exchange page stays hidden and "none" stays ticked. Kind 7 matches no button,
// and the phone and exchange pages both stay visible.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CtiConfigKinds,
    ::testing::Values(KindCase{"no device", 0, 0, true, false, false, false, false, false, false},
                      KindCase{"no device, the server has an exchange", 0, 16, true, false, false, false, false, true, false},
                      KindCase{"the IP phone", 13, 0, false, true, false, true, false, true, true},
                      KindCase{"the IP-PBX", 16, 0, false, false, true, false, true, true, true},
                      KindCase{"a serial box: pages as designed", 7, 0, false, false, false, true, true, true, true}),
    NameFromWhat());

// Goes from phone to exchange to none in one dialog, so each step has to hide the page the step
// before had shown, not just show its own. The last click must also bring ChosenKind back to 0.
TEST_F(CtiConfigTest, DeviceButtonsRearrangeThePages)
{
    auto d = Open();
    d->rbMoimstone->click();
    EXPECT_TRUE(PageShown(*d, d->tsMoimstone));
    EXPECT_TRUE(d->cbAutorun->isChecked());
    d->rbVoip_mypbx->click();
    EXPECT_FALSE(PageShown(*d, d->tsMoimstone));
    EXPECT_TRUE(PageShown(*d, d->tsMypbx));
    d->rbNone->click();
    EXPECT_FALSE(PageShown(*d, d->tsMypbx));
    EXPECT_EQ(d->ChosenKind, 0);
}

struct InstallerCase
{
    const char *what;
    QStringList arguments;
    int duty;
    bool installer;
};

void PrintTo(const InstallerCase &c, std::ostream *os)
{
    *os << c.what;
}

// The function under test gets the arguments and the user handed in, so neither the program folder
// nor the database is needed here.
class CtiInstallerSwitch : public ::testing::TestWithParam<InstallerCase>
{
};

TEST_P(CtiInstallerSwitch, NeedsTheSwitchAndAnAdministrator)
{
    UserSettings user;
    user.DUTY = GetParam().duty;
    EXPECT_EQ(CtiInstallerMode(GetParam().arguments, user), GetParam().installer) << GetParam().what;
}

// The first argument is the program name, so the switch counts at index 1 only. In the last case
// it stands at index 2 and is ignored, even for an administrator. Upper and lower case make no
// difference.
INSTANTIATE_TEST_SUITE_P(Modes, CtiInstallerSwitch,
                         ::testing::Values(InstallerCase{"switch and administrator", {"tarnwick", "QUENDA"}, 1, true},
                                           InstallerCase{"switch in small letters", {"tarnwick", "quenda"}, 1, true},
                                           InstallerCase{"switch, no administrator", {"tarnwick", "QUENDA"}, 0, false},
                                           InstallerCase{"administrator, no switch", {"tarnwick"}, 1, false},
                                           InstallerCase{"switch not first", {"tarnwick", "x", "QUENDA"}, 1, false}),
                         NameFromWhat());

TEST_F(CtiConfigTest, InstallerModeWritesTheDefaultsFileScrambled)
{
    auto d = Open(true);
    EXPECT_TRUE(d->pnMypbx_info->isVisibleTo(d->tsMypbx));
    d->edMypbxport->setText("5050");
    d->edMypbxId->setText("inst");
    d->edMypbxPassword->setText("pbxsecret");
    d->edMypbxFtpPort->setText("2121");
    d->edMypbxFtpId->setText("ftpuser");
    d->edMypbxFtpPassword->setText("ftpsecret");
    ASSERT_TRUE(d->bcmdSaveClick());
    QFile file(CtiDefaultInfoPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // An empty file would pass the two searches below without proving anything.
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_FALSE(raw.contains("pbxsecret"));
    EXPECT_FALSE(raw.contains("ftpsecret"));
    EXPECT_EQ(QFile(CtiDefaultInfoPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    CtiDefaultInfo info;
    // Reading the file back gives the typed passwords, so the scrambling has to be reversible: a
    // change to the writer needs the matching change in the reader.
    LoadCtiDefaultInfo(info);
    EXPECT_EQ(info.mypbx_port, "5050");
    EXPECT_EQ(info.mypbx_id, "inst");
    EXPECT_EQ(info.mypbx_password, "pbxsecret");
    EXPECT_EQ(info.mypbx_ftp_port, "2121");
    EXPECT_EQ(info.mypbx_ftp_id, "ftpuser");
    EXPECT_EQ(info.mypbx_ftp_password, "ftpsecret");
    // The exchange's FTP login lives in the defaults file only.
    EXPECT_FALSE(Ini().contains("cti_mypbx_ftp"));
}

TEST_F(CtiConfigTest, OutsideInstallerModeTheDefaultsFileIsUntouched)
{
    auto d = Open(false);
    EXPECT_FALSE(d->pnMypbx_info->isVisibleTo(d->tsMypbx));
    d->edMypbxFtpPort->setText("99999"); // hidden: neither checked nor written
    d->edMypbxFtpPassword->setText("typed");
    // 99999 is above the highest port, so a save that succeeds proves the hidden box was left out
    // of the checks.
    ASSERT_TRUE(d->bcmdSaveClick());
    EXPECT_FALSE(QFile::exists(CtiDefaultInfoPath()));
    EXPECT_FALSE(Ini().contains("typed"));
    EXPECT_FALSE(Ini().contains("cti_mypbx_ftp"));
}

TEST_F(CtiConfigTest, RecordingNoticeWithAndWithoutItsFile)
{
    {
        // The block destroys the first dialog before the notice is written. The notice is read
        // when a dialog opens, so the second one is needed to see it. A missing file is a normal
        // state: the box is empty, the tick is disabled and no message appears.
        auto d = Open();
        EXPECT_TRUE(d->mmRecord_checkup->toPlainText().isEmpty());
        EXPECT_FALSE(d->cbRecord_checkup->isEnabled());
        EXPECT_TRUE(messages.isEmpty());
    }
    // The file is stored in the Korean code page CP949, not UTF-8, so the dialog has to decode it
    // to show the same text.
    folder->WriteFile("system/rec_license.txt", ToCp949(U("통화 녹음은 상대방에게 알린 후에 하십시오.")));
    auto d = Open();
    EXPECT_EQ(d->mmRecord_checkup->toPlainText(), U("통화 녹음은 상대방에게 알린 후에 하십시오."));
    EXPECT_TRUE(d->cbRecord_checkup->isEnabled());
    d->cbRecord_checkup->click();
    ASSERT_TRUE(d->bcmdSaveClick());
    EXPECT_EQ(d->cti_use_record, 1);
}

TEST_F(CtiConfigTest, TrunkNumbersAreAddedFormattedAndDeletedAfterAsking)
{
    auto d = Open();
    // With no device chosen the trunk number page is hidden, so the test shows its tab itself.
    // Making the page current is what opens the query, and leaving it at the end closes it again.
    d->pcCticonfig->setTabVisible(d->pcCticonfig->indexOf(d->tsPhonelist), true);
    d->pcCticonfig->setCurrentWidget(d->tsPhonelist);
    ASSERT_TRUE(d->fqrPhonelist->IsActive());
    EXPECT_EQ(d->sbPhoneAppend->text(), U("신 규"));
    EXPECT_FALSE(d->sbPhoneSave->isEnabled());
    // One button serves two purposes: its caption changes from "new" to "cancel" while a row is
    // being added, and pressing it again drops that row. During that time saving is possible and
    // deleting is not.
    d->sbPhoneAppendClick();
    EXPECT_EQ(d->sbPhoneAppend->text(), U("취 소"));
    EXPECT_TRUE(d->sbPhoneSave->isEnabled());
    EXPECT_FALSE(d->sbPhoneDelete->isEnabled());
    // Typed as bare digits and stored as "02)1588-1234": the area code 02 is split off and the
    // remaining eight digits are divided four and four.
    d->dbePhone->setText("0215881234");
    // The quotes in the title would break a statement put together from text, so they show that
    // the value reaches the table unchanged.
    d->dbeCalltitle->setText(U("대표번호 '본사'"));
    ASSERT_TRUE(d->sbPhoneSaveClick()) << messages.join("\n").toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PHONELIST").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT PHONENUM FROM PHONELIST").toString(), "02)1588-1234");
    EXPECT_EQ(Scalar("SELECT TITLE FROM PHONELIST").toString(), U("대표번호 '본사'"));
    // These columns were not filled in by the test, so the save has to supply them: the user, the
    // office, the status and the action phones. The same goes for the OID checked next.
    EXPECT_EQ(Scalar("SELECT USERID || '/' || OFFICEID || '/' || STATUS || '/' || ACTIONPHONES FROM PHONELIST").toString(),
              "admin/HQ/1/*");
    EXPECT_FALSE(Scalar("SELECT OID FROM PHONELIST").toString().isEmpty());

    // An append cancelled by the same button leaves nothing.
    d->sbPhoneAppendClick();
    d->dbePhone->setText("0319998888");
    d->sbPhoneAppendClick();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PHONELIST").toInt(), 1);

    // Deleting asks first; "no" keeps the row.
    answer = false;
    d->sbPhoneDeleteClick();
    EXPECT_EQ(questions.last(), U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구할수 없습니다."));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PHONELIST").toInt(), 1);
    answer = true;
    d->sbPhoneDeleteClick();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PHONELIST").toInt(), 0);
    // Leaving the page closes the list.
    d->pcCticonfig->setCurrentWidget(d->tsBase);
    EXPECT_FALSE(d->fqrPhonelist->IsActive());
}

TEST_F(CtiConfigTest, CarrierLineButtonPointsAtThisPcAndKeepsATypedAddress)
{
    auto d = Open();
    d->edCtimainip->clear();
    d->sbKtlineClick();
    EXPECT_TRUE(d->rbNone->isChecked());
    EXPECT_TRUE(d->cbAutorun->isChecked());
    EXPECT_TRUE(d->cbCtiipauto->isChecked());
    EXPECT_EQ(d->edCtimainip->text(), "127.0.0.1");
    // The carrier-line program is not in this program folder: said, not started.
    EXPECT_EQ(messages.last(), SiblingMissingText("Brindlecall.exe"));
    d->edCtimainip->setText("192.168.0.20");
    d->sbKtlineClick();
    EXPECT_EQ(d->edCtimainip->text(), "192.168.0.20");
}

TEST_F(CtiConfigTest, MenuItemStopsTheLinkRunsTheDialogAndStartsAfresh)
{
    // The row is inserted before the menu item runs, so the link started after the dialog can read
    // it. The title lookup at the end finds it only if that start loaded the trunk list.
    Exec("INSERT INTO PHONELIST (OID, PHONENUM, TITLE) VALUES ('p1', '02)1588-1234', ?)", {U("본사")});
    const MenuDialogOpener open = FindMenuDialog("nnCticonfig");
    ASSERT_TRUE(open);
    // The menu item runs the dialog modally, so the test acts through this hook, which is handed
    // the dialog while it is open. It is cleared right after the call so that no later dialog of
    // this type is driven by it.
    DialogTestHook<TfrmCtiConfig>::Set([](TfrmCtiConfig &d) {
        d.edKeyphoneno->setText("305");
        ASSERT_TRUE(d.bcmdSaveClick());
    });
    open(nullptr);
    DialogTestHook<TfrmCtiConfig>::Set({});
    EXPECT_EQ(Dm->CtiSettings.cti_keyphoneno, "305");
    ASSERT_NE(CtiFront(), nullptr);
    EXPECT_EQ(CtiFront()->GetTrunkTitle("02)1588-1234"), U("본사"));
}

// ---------------------------------------------------------------- picture

// ---------------------------------------------------------------- the IP phone

// The dialog beside a scripted IP phone on loopback.
class CtiConfigPhoneTest : public CtiConfigTest, public PhoneLinkFixture
{
protected:
    void SetUp() override
    {
        // The program folder and database come first and the phone link is started on top of them;
        // TearDown takes them down in the reverse order.
        CtiConfigTest::SetUp();
        StartPhoneLink();
    }
    void TearDown() override
    {
        // The hooks of these tests hold local variables by reference and are kept outside the
        // fixture, so they are removed even when a test stops early.
        DialogTestHook<TfrmGetMoimstone_list>::Set({});
        StopPhoneLink();
        CtiConfigTest::TearDown();
    }
};

TEST_F(CtiConfigPhoneTest, PhoneSearchFillsTheAddressAndTheExtension)
{
    auto d = Open();
    // The search takes its port from this box, so it is filled with the port of the scripted phone
    // before the button is pressed; the hook notes the port that arrived to prove it.
    d->edVoipport->setText(peer->PortText());
    EXPECT_TRUE(d->sbSeek_moimstones->isEnabled());
    peer->extension = QStringLiteral("3101");
    peer->answers["QUERYALIVE"] = PhonePeer::Answer::Now;
    QString port;
    DialogTestHook<TfrmGetMoimstone_list>::Set([&](TfrmGetMoimstone_list &search) {
        port = search.port;
        search.edIpwith->setText(peer->Address());
        ASSERT_TRUE(search.Search(true));
        // The phone's answer comes back over the network, so the row is waited for before it is
        // selected. Registering it then carries the address and the extension back to the settings
        // dialog.
        ASSERT_TRUE(PhonePeer::WaitFor([&] { return link->Discovered->rowCount() == 1; }));
        search.RxDBGrid1->setCurrentIndex(link->Discovered->index(0, 0));
        search.sbRegistClick();
    });
    d->sbSeek_moimstones->click();
    EXPECT_EQ(port, peer->PortText());
    EXPECT_EQ(d->edVoipip->text(), peer->Address());
    EXPECT_EQ(d->edKeyphoneno->text(), QStringLiteral("3101"));

    // Closed without a choice: the boxes keep what was typed.
    d->edVoipip->setText(QStringLiteral("10.1.1.50"));
    DialogTestHook<TfrmGetMoimstone_list>::Set([](TfrmGetMoimstone_list &search) { search.sbSelect->click(); });
    d->sbSeek_moimstones->click();
    EXPECT_EQ(d->edVoipip->text(), QStringLiteral("10.1.1.50"));
    EXPECT_EQ(d->edKeyphoneno->text(), QStringLiteral("3101"));
}

TEST_F(CtiConfigPhoneTest, SavedVolumesReachThePhoneAtItsNextRegistration)
{
    auto d = Open();
    d->rbMoimstone->click();
    d->edVoipip->setText(peer->Address());
    d->edVoipport->setText(peer->PortText());
    d->edVoippassword->setText(QString::fromLatin1(peer->password));
    d->edKeyphoneno->setText(QStringLiteral("201"));
    d->rsbRingtone->setValue(3);
    d->rsbSpeaker_mic->setValue(6);
    // Moving the sliders does not mark the volumes as changed; the save does. The mark then waits
    // for the next registration, which writes 3 for the ring tone and 6 for the speaker microphone
    // and clears it, so they are not sent again each time.
    EXPECT_FALSE(link->VolumesChanged);
    ASSERT_TRUE(d->bcmdSaveClick()) << messages.join("\n").toStdString();
    CtiSettingsChangedMark() = 0;
    EXPECT_TRUE(link->VolumesChanged);
    ASSERT_TRUE(link->PhoneLinkUp());
    ExpectVolumesWritten("3", "6");
    EXPECT_FALSE(link->VolumesChanged);
}

// Adds nothing to the fixture; the separate name puts the picture in a suite of its own, which can
// be run or left out by a filter.
class CtiConfigScreen : public CtiConfigTest
{
};

TEST_F(CtiConfigScreen, BasePageOfTheSettingsDialog)
{
    CtiSettings s;
    LoadCtiSettings(s);
    s.cti_keyphoneno = "201";
    s.is_info_save = 1;
    s.main_ip = "192.168.0.10";
    SaveCtiSettings(s);
    auto d = Open();
    // A fixed size keeps the picture the same from run to run, whatever size the dialog would take
    // by itself.
    d->resize(640, 560);
    const QImage shot = SaveScreenshot(d.get(), "telephony-settings.png");
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(d->windowTitle(), U("CTI 환경설정"));
    EXPECT_EQ(d->pcCticonfig->tabText(d->pcCticonfig->currentIndex()), U("기본환경"));
    EXPECT_EQ(d->edKeyphoneno->text(), "201");
    EXPECT_EQ(d->edCtimainip->text(), "192.168.0.10");
    EXPECT_TRUE(d->cbSavectiinfo->isChecked());
    // Only the label's beginning is compared, since the address after it depends on the machine
    // the test runs on.
    EXPECT_TRUE(d->labMyip->text().startsWith(U("내컴 IP : ")));
}

} // namespace
