// cti.ini and cti_defaultinfo.ini: what a missing file gives, the exact keys and order of a
// fresh file, the asymmetries between reading and writing, and the privacy of the secrets.
#include "telephony/settings/Unctisettings.h"

#include "core/settings/Uninifile.h"
#include "core/text/Uncodec.h"

#include "core/ui/Unmessage.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Turns a UTF-8 literal into a QString, so the Korean text in the tests below is decoded as UTF-8
// explicitly.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder object.
// Ini() hands back the file's bytes rather than parsed values, which lets a test check line ends
// and key order.
class CtiSettingsTest : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    QByteArray Ini() const { return folder.ReadFile("system/cti.ini"); }
};

TEST_F(CtiSettingsTest, NoFilesGiveTheIpPbxDefaults)
{
    CtiSettings s;
    s.is_open = 1; // a run-time field is never read
    LoadCtiSettings(s);
    EXPECT_EQ(s.cti_mypbx_ip, "127.0.0.1");
    EXPECT_EQ(s.cti_mypbx_port, 5038);
    EXPECT_EQ(s.cti_mypbx_id, "admin");
    EXPECT_EQ(s.cti_mypbx_pwd, "mirabelt");
    EXPECT_EQ(s.cti_mypbx_ftp_port, 21);
    EXPECT_EQ(s.cti_mypbx_ftp_id, "root");
    EXPECT_EQ(s.cti_mypbx_ftp_pwd, "zq470815");
    EXPECT_EQ(s.voip_moimstone_password, "lutevarn");
    EXPECT_EQ(s.view_time, 12);
    EXPECT_EQ(s.cti_popup_mode, 1);
    EXPECT_EQ(s.cti_keyphone_cid_mode, 1);
    EXPECT_EQ(s.cti_is_in2in_skip, 1);
    EXPECT_EQ(s.top_show, 1);
    EXPECT_EQ(s.cti_mypbx_auth_md5, 0);
    EXPECT_EQ(s.is_open, 1);
    EXPECT_EQ(s.rec_path, folder.Path() + "Data_Voice");
    // Device 9, channel 3 has the same indices as the [CTI_DEVICE_9] section and the channel_3 key
    // looked for in the fresh file below.
    EXPECT_EQ(s.cti_device_channel[9][3], 1);
}

// The file names the program that plays the recordings: one that another user may write, or
// a link put in its place, is not read (the defaults stand) and the user is told which file.
TEST_F(CtiSettingsTest, AFileOthersMayWriteIsNotReadAndIsTold)
{
    // Both values differ from the defaults, an empty number and a player in the program folder, so
    // each check can tell a file that was read from one that was refused.
    const QByteArray text = "[CTI_INFO]\r\ncti_rec_player=/tmp/somebody/player\r\ncti_keyphoneno=207\r\n";
    const struct
    {
        const char *what;
        QFileDevice::Permissions mode;
        bool link;
        bool read;
    } cases[] = {
        {"the user's own", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, false, true},
        {"writable by the group", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup, false, false},
        {"writable by everyone", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther, false, false},
        {"a link to the user's own file", QFileDevice::ReadOwner | QFileDevice::WriteOwner, true, false},
    };
    QStringList messages;
    SetMessageSink([&messages](const QString &m) { messages << m; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString ini = folder.File("system/cti.ini");
        // The previous case's file or link has to go first: QFile::link fails when the name is
        // taken. Removing a link deletes the link itself, so the target is removed separately.
        QFile::remove(ini);
        const QString target = c.link ? folder.File("elsewhere.ini") : ini;
        QFile::remove(target);
        folder.WriteFile(c.link ? QStringLiteral("elsewhere.ini") : QStringLiteral("system/cti.ini"), text);
        // The mode is set after writing, so the permissions the file was created with don't
        // matter. In the link case the target is the owner's alone, which leaves the link as the
        // only ground for refusal.
        ASSERT_TRUE(QFile::setPermissions(target, c.mode));
        if (c.link) {
            ASSERT_TRUE(QFile::link(target, ini));
        }
        CtiSettings s;
        LoadCtiSettings(s);
        EXPECT_EQ(s.cti_keyphoneno, c.read ? QStringLiteral("207") : QString());
        EXPECT_EQ(s.cti_rec_player, c.read ? QStringLiteral("/tmp/somebody/player") : folder.Path() + "Quillotune.exe");
        if (c.read) {
            // Waiting runs the event loop, so a message delivered late would still arrive before
            // the list is checked to be empty.
            QTest::qWait(50);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        } else {
            // Returns as soon as a message arrives, after 3 seconds at most. The assertion also
            // protects messages[0] on the next line.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 3000)) << "nothing told";
            EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(ini))) << messages[0].toStdString();
        }
    }
    // The sink's lambda refers to the local message list, which is gone once this function
    // returns.
    SetMessageSink({});
}

TEST_F(CtiSettingsTest, FreshFileHasItsKeysInOrderAndIsPrivate)
{
    CtiSettings s;
    LoadCtiSettings(s);
    s.cti_keyphoneno = "201";
    s.cti_mypbx_pwd = "s3cret";
    ASSERT_TRUE(SaveCtiSettings(s));
    const QByteArray ini = Ini();
    EXPECT_TRUE(ini.startsWith("[CTI_INFO]\r\nrecording_room_free_mbyte=300\r\ncti_is_rec_downpath=0\r\ncti_rec_downpath=\r\n"))
        << ini.left(200).toStdString();
    // Sections in the order written, keys in their order inside them.
    const QList<QByteArray> order = {"[CTI_INFO]", "is_open=0", "autorun=0", "is_open_out=0", "mm_volum=0",
                                     "intel_tail=", "cti_keyphoneno=201", "cti_intel_tail=", "cti_codec=ul",
                                     "cti_mypbx_pwd=s3cret", "voip_ftp_upload_url=", "view_sub_fontbold=0",
                                     "response_innum=0", "cti_mypbx_auth_md5=0", "[MOIMSTONE_INFO]",
                                     "voip_moimstone_type=0", "cti_remotecall_firstring=0", "[CTI_DEVICE_0]",
                                     "channel_3=1", "[CTI_DEVICE_9]", "[TRANSFER_INFO]", "transfer_end_time="};
    // Each search starts where the last match began, so the entries must appear in this order,
    // though other keys may lie between them. "intel_tail=" also matches inside "cti_intel_tail=";
    // having cti_keyphoneno=201 between the two entries keeps one line from serving for both.
    qsizetype at = 0;
    for (const QByteArray &line : order) {
        const qsizetype next = ini.indexOf(line, at);
        ASSERT_GE(next, 0) << line.toStdString();
        at = next;
    }
    // Loading gives these three fields values, as the first test shows, but saving leaves them out
    // of cti.ini.
    for (const char *never : {"cti_mypbx_ftp_port", "cti_mypbx_ftp_id", "cti_mypbx_ftp_pwd"})
        EXPECT_FALSE(ini.contains(never)) << never;
    EXPECT_EQ(QFileInfo(folder.File("system/cti.ini")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // A new object, so the values compared can only have come from the file.
    CtiSettings back;
    LoadCtiSettings(back);
    EXPECT_EQ(back.cti_keyphoneno, "201");
    EXPECT_EQ(back.cti_mypbx_pwd, "s3cret");
}

TEST_F(CtiSettingsTest, ReadingAsymmetries)
{
    // The section name is in lower case here, yet rec_path is still taken from it, so section
    // names match regardless of case.
    folder.WriteFile("system/cti.ini", "[cti_info]\r\nINTEL_TAIL=77\r\ncti_codec=gsm\r\nview_time=abc\r\nrec_path="
                                           + QByteArray(300, 'p') + "\r\ncti_device_in_model=" + ToCp949(U("모델가나다라마바사아자차카타파하가나다라마바사")) +
                                           "\r\n[MOIMSTONE_INFO]\r\nvoip_moimstone_vol_rington=300\r\n");
    CtiSettings s;
    LoadCtiSettings(s);
    EXPECT_EQ(s.intel_tail, ""); // cti_intel_tail is read after it and decides
    EXPECT_EQ(s.cti_codec, "ul");
    EXPECT_EQ(s.view_time, 12); // not a number: the default
    // 300 characters are cut to 254; an overlong value is shortened, not replaced by the default.
    EXPECT_EQ(s.rec_path, QString(254, 'p'));
    // The model name has 23 Korean characters of 2 bytes each in CP949, 46 bytes in all. 39 bytes
    // would split the 20th character, so 19 remain, which is 38 bytes.
    EXPECT_EQ(Cp949Length(s.cti_device_in_model), 38); // 39 bytes at most, on a whole character
    // 300 wraps round to 44; it is neither clamped to 255 nor replaced by a default.
    EXPECT_EQ(s.voip_moimstone_vol_rington, 300 % 256);
    s.intel_tail = "9";
    ASSERT_TRUE(SaveCtiSettings(s));
    // Reads the keys directly, past LoadCtiSettings. The fallback "x" would show that a key is
    // missing.
    const TIniFile ini(folder.File("system/cti.ini"));
    EXPECT_EQ(ini.ReadString("CTI_INFO", "intel_tail", "x"), "9");
    // The one field is written under both keys. As cti_intel_tail decides on reading, a save that
    // wrote only intel_tail would lose the value at the next load.
    EXPECT_EQ(ini.ReadString("CTI_INFO", "cti_intel_tail", "x"), "9");
    EXPECT_EQ(ini.ReadString("CTI_INFO", "cti_codec", "x"), "ul");
}

TEST_F(CtiSettingsTest, InstallerDefaultsAreScrambledAndComeBack)
{
    CtiDefaultInfo info;
    // Loading first fills the fields this test doesn't set.
    LoadCtiDefaultInfo(info);
    // The value contains "=", the character that also separates key from value in an ini file, so
    // it must come back whole.
    info.mypbx_password = "pbx-Pass=1";
    info.mypbx_ftp_password = U("ftp비번");
    info.mypbx_id = "manager";
    ASSERT_TRUE(SaveCtiDefaultInfo(info));
    QFile f(CtiDefaultInfoPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    EXPECT_FALSE(file.contains("pbx-Pass=1"));
    EXPECT_FALSE(file.contains("zq470815"));
    // The id stays readable in the file; the password set above does not.
    EXPECT_TRUE(file.contains("mypbx_id=manager"));
    CtiSettings s;
    // This test writes no cti.ini, so the values come from the installer defaults just saved,
    // including the Korean characters in the FTP password.
    LoadCtiSettings(s);
    EXPECT_EQ(s.cti_mypbx_pwd, "pbx-Pass=1");
    EXPECT_EQ(s.cti_mypbx_ftp_pwd, U("ftp비번"));
    EXPECT_EQ(s.cti_mypbx_id, "manager");
}

} // namespace
