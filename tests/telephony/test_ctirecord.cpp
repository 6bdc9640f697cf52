// Call recording: safe names, the job files and the hand-off to the merge program, the
// recording controls per state, and playing a recording from the recording folder or from
// the remote store, fetched from a real HTTP server and a real FTP server on loopback (a
// real WAV file, a missing file, a wrong login, a server that never answers).
#include "telephony/ami/Unamilink.h"
#include "telephony/recording/Unctirecord.h"

#include "AmiPeer.h"
#include "CtiFixture.h"

#include "core/platform/SingleInstance.h"
#include "core/services/OpenWindows.h"
#include "core/shell/Unaddrmain.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>

namespace {

// A real WAV file: 16-bit mono PCM at 8000 Hz, half a second of a rising tone.
QByteArray Wav()
{
    QByteArray pcm;
    // The value climbs by 37 per sample and wraps at 20000, so the tone is a sawtooth starting at
    // -10000 and staying below 10000. 4000 samples of two bytes make 8000 bytes of data, each
    // sample stored low byte first as the format wants.
    for (int i = 0; i < 4000; ++i) {
        const qint16 v = qint16((i * 37) % 20000 - 10000);
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // The RIFF length counts what follows its own eight bytes: 36 + 8000 = 8036 in a file of 8044
    // bytes. 16000 is the byte rate, 8000 samples of 2 bytes. Chunk names are four bytes long,
    // hence the blank at the end of "fmt ".
    return "RIFF" + le32(36 + pcm.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) +
           le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
}

quint16 FreePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe closes when the function returns, which
    // gives the number back so that the Python server can bind it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A python3 server of the test on a free loopback port, stopped with the test.
class PythonServer
{
public:
    explicit PythonServer(const QStringList &arguments, quint16 port) : port(port)
    {
        process.start("/usr/bin/python3", arguments);
        // The process starts in the background, so the port is polled until something accepts a
        // connection: up to 100 tries of at most 200 ms, with 100 ms between them. If none
        // succeeds, up stays false and the fixture has to check it.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(200)) {
                up = true;
                return;
            }
            QTest::qWait(100);
        }
    }
    ~PythonServer()
    {
        process.terminate();
        // Waiting lets the server exit before its QProcess member is destroyed; destroying a
        // QProcess that still runs kills the program and prints a warning.
        process.waitForFinished(5000);
    }
    QProcess process;
    quint16 port;
    bool up = false;
};

// ---------------------------------------------------------------- names and jobs

struct NameCase
{
    const char *what;
    const char *name;
    const char *safe;
};

// googletest finds PrintTo by the type of its argument, so it has to stay in the namespace of
// NameCase. Without it a failing case would be printed as raw bytes instead of its description.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.what;
}

class RecordingNames : public ::testing::TestWithParam<NameCase>
{
};

// Unsafe characters are dropped, not replaced, and dots go at the front but stay inside:
// "a/b\c.wav" becomes "abc.wav", while "../../etc/passwd" becomes "etcpasswd". In the Korean case
// the syllables go first, which leaves ".wav" and then "wav".
TEST_P(RecordingNames, OnlySafeCharactersAndNoFolderSteps)
{
    EXPECT_EQ(SafeRecordingName(QString::fromUtf8(GetParam().name)), GetParam().safe) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, RecordingNames,
    ::testing::Values(NameCase{"an exchange recording", "20261214_101010.01012345678.201", "20261214_101010.01012345678.201"},
                      NameCase{"folder steps", "../../etc/passwd", "etcpasswd"},
                      NameCase{"both separators", "a/b\\c.wav", "abc.wav"},
                      NameCase{"a hidden name", "..profile", "profile"},
                      NameCase{"shell characters", "x;rm -rf *|$(y)", "xrm-rfy"},
                      NameCase{"Korean", "녹취.wav", "wav"}),
    NameFromWhat());

class RecordingTest : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        rec = TelephonySubsystem()->Recording();
        rec->TimeoutSeconds = 5;
        // Starts are noted instead of run, as the player's file name and its arguments in one
        // string. The tests compare these strings, and returning true tells the caller that the
        // player started.
        rec->startPlayer = [this](const QString &player, const QStringList &args) {
            played << QFileInfo(player).fileName() + " " + args.join(' ');
            return true;
        };
        Dm->CtiSettings.rec_path = folder->File("Data_Voice");
        Dm->CtiSettings.cti_rec_player = "Quillotune.exe";
        // The setting says "Quillotune.exe" but the file has no extension, so these tests also
        // depend on the lookup finding the program under its plain name. The file must exist and
        // be executable even though startPlayer is replaced, because a missing player is reported
        // before it would be started.
        folder->WriteFile("Quillotune", "#!/bin/sh\n");
        QFile::setPermissions(folder->File("Quillotune"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        // A download still running would go on into the teardown of the objects it works with, so
        // it gets ten seconds to end first, and the test fails if it does not.
        if (rec->Downloading()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !rec->Downloading(); }, 10000)) << "a download still runs";
        }
        // The state tests point this at an editor on their own stack, which is gone by the time
        // TearDown runs. The pointer must be cleared before the base class takes the program
        // apart.
        Forms()->frmEditdata = nullptr;
        CtiDatabaseTest::TearDown();
    }
    // A folder that was never created gives an empty list, so a test can ask for the jobs before
    // one has been filed.
    QStringList Jobs() { return QDir(folder->File("Data_Voice/RecDownload")).entryList(QDir::Files); }
    bool WaitDownload()
    {
        // 15 seconds is well above the 5 second TimeoutSeconds of the fixture, so a fetch that
        // gets no answer ends by its own time limit before this wait gives up.
        return QTest::qWaitFor([&] { return !rec->Downloading(); }, 15000);
    }
    QString Temp() { return folder->File("Data_Voice/temp_download.wav"); }
    // What the test's servers serve: a folder of its own, apart from the program folder.
    void WriteServed(const QString &relative, const QByteArray &bytes)
    {
        const QString path = served.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // ASSERT_TRUE returns from the function it stands in, which is why this helper returns
        // nothing. A failure here ends the helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    TCtiRecording *rec = nullptr;
    QStringList played;
    QTemporaryDir served;
};

TEST_F(RecordingTest, JobFilesAreDueInThirtySecondsAndStayInTheirFolder)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 59, 45));
    ASSERT_TRUE(FileRecordingJob("DOWN_", "20261214_095945.01012345678.201", now));
    // 09:59:45 plus thirty seconds is 10:00:15, the time in the name. Two underscores divide it
    // from the recording name, which has single underscores of its own.
    EXPECT_EQ(Jobs(), QStringList{"DOWN_20261214_100015__20261214_095945.01012345678.201"});
    // The same job in the same second is one file.
    ASSERT_TRUE(FileRecordingJob("DOWN_", "20261214_095945.01012345678.201", now));
    EXPECT_EQ(Jobs().size(), 1);
    // The job is an empty file: its kind, due time and recording are carried by the name alone.
    EXPECT_EQ(QFileInfo(folder->File("Data_Voice/RecDownload/" + Jobs().first())).size(), 0);
    // Caller ids that try to leave the folder stay inside it.
    ASSERT_TRUE(FileRecordingJob("MERGE_", "20261214_095945.../../../x.201", now));
    // Removing the slashes from ".../../../x.201" leaves seven dots in a row. They are harmless as
    // part of a longer file name, so they stay, and nothing is written a folder higher.
    EXPECT_TRUE(Jobs().contains("MERGE_20261214_100015__20261214_095945.......x.201")) << Jobs().join(",").toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder->File("x.201")));
    // Nothing is left of "../" once it is made safe, so the job is refused and the folder still
    // holds the two files from before.
    EXPECT_FALSE(FileRecordingJob("DOWN_", "../", now));
    EXPECT_EQ(Jobs().size(), 2);
}

TEST_F(RecordingTest, ARefiledJobReplacesTheWaitingOneOfItsRecordingOnly)
{
    const QString base = "20261214_095945.01012345678.201";
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 59, 45));
    ASSERT_TRUE(FileRecordingJob("DOWN_", base, start));
    ASSERT_TRUE(FileRecordingJob("DOWN_", "20261214_095950.0212345678.202", start));
    ASSERT_TRUE(FileRecordingJob("MERGE_", base, start));
    // The call is recorded on: its download is due again from the new end, the others stay.
    ASSERT_TRUE(RefileRecordingJob("DOWN_", base, start.addSecs(95)));
    QStringList jobs = Jobs();
    jobs.sort();
    EXPECT_EQ(jobs, (QStringList{"DOWN_20261214_100015__20261214_095950.0212345678.202",
                                 "DOWN_20261214_100150__20261214_095945.01012345678.201",
                                 "MERGE_20261214_100015__20261214_095945.01012345678.201"}));
    // Filed again in the same second, the job is the one it replaces: it stays.
    ASSERT_TRUE(RefileRecordingJob("DOWN_", base, start.addSecs(95)));
    EXPECT_EQ(Jobs().size(), 3);
    EXPECT_TRUE(Jobs().contains("DOWN_20261214_100150__20261214_095945.01012345678.201"));
}

// One test for every state of the merge program, because its socket name is the user's,
// shared by every test process running at the same time.
TEST_F(RecordingTest, MergeProgramIsStartedWithTheCodecOrWokenWhenItRuns)
{
    // Neither running nor installed: the job stays for later.
    EXPECT_FALSE(HandOffToMerger());
    // Filing succeeds although nobody can take the job over: the result speaks of the job file,
    // not of the hand-off.
    ASSERT_TRUE(FileDownloadJob("20261214_095959.0212345678.201"));
    EXPECT_EQ(Jobs().size(), 1);

    const QString out = folder->File("sableth-args.txt");
    // A shell script stands in for the merge program and writes its arguments to a file. The file
    // appears before the text is in it, so the wait below asks for a size above zero as well.
    folder->WriteFile("Sableth", "#!/bin/sh\necho \"$@\" > '" + out.toLocal8Bit() + "'\n");
    QFile::setPermissions(folder->File("Sableth"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(FileDownloadJob("20261214_100000.0212345678.201"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out) && QFileInfo(out).size() > 0; }, 5000));
    EXPECT_EQ(folder->ReadFile("sableth-args.txt"), "ul\n");
    // With the old output removed, the file can only come back if the script is started a second
    // time, which the end of the test rules out.
    QFile::remove(out);

    // A running merge program is woken with its message and not started again.
    QLocalServer running;
    const QString socket = platform::InstanceSocketName("Sableth");
    ASSERT_FALSE(socket.isEmpty());
    // A socket file left by a process that ended badly would make listen fail, so it is cleared
    // first.
    QLocalServer::removeServer(socket);
    ASSERT_TRUE(running.listen(socket));
    QByteArray got;
    QObject::connect(&running, &QLocalServer::newConnection, [&] {
        QLocalSocket *s = running.nextPendingConnection();
        // The message may arrive in pieces, so they are added up until the newline that ends it.
        // The socket pointer is captured by value because it is a local of the outer lambda, which
        // has returned by the time data comes.
        QObject::connect(s, &QLocalSocket::readyRead, [&, s] { got += s->readAll(); });
    });
    ASSERT_TRUE(FileMergeJob("20261214_100001.0212345678.201"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.contains('\n'); }, 3000));
    EXPECT_EQ(got, "1224\n");
    // A script started by mistake needs a moment to write its file; checking at once would pass
    // too early.
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(out));
    running.close();
}

// ---------------------------------------------------------------- the controls

struct StateCase
{
    const char *what;
    int state;
    int autoip;
    // Whether the recording mark, the record button and the stop button are expected to show, on
    // the panel and in the open editor alike.
    bool mark, record, stop;
    int tag;
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.what;
}

class RecordingStates : public RecordingTest, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(RecordingStates, ControlsAndTheOpenEditorFollowTheState)
{
    const StateCase &c = GetParam();
    Dm->CtiSettings.is_autoip = c.autoip;
    QWidget editor;
    auto *mark = new QLabel(&editor);
    // The editor is a plain widget here, so its controls can be recognised only by their object
    // names. Renaming them in the real editor without changing the recording code would cut this
    // link.
    mark->setObjectName("labRec");
    auto *record = new QToolButton(&editor);
    record->setObjectName("sbRecord");
    auto *stop = new QToolButton(&editor);
    stop->setObjectName("sbStop");
    Forms()->frmEditdata = &editor;
    // Each case starts from a running recording. The clock and the stop button are therefore on
    // beforehand, and a state that forgot to turn them off would be noticed.
    rec->ShowRecordState(kRecordRecording);
    rec->ShowRecordState(c.state);
    // The windows are never shown in the test, so isVisible would be false for every control.
    // isVisibleTo tells whether the control would show if its parent did.
    auto shown = [](QWidget *w) { return w->isVisibleTo(w->parentWidget()); };
    EXPECT_EQ(shown(rec->labRec), c.mark) << c.what;
    EXPECT_EQ(shown(rec->sbRecord), c.record) << c.what;
    EXPECT_EQ(shown(rec->sbStop), c.stop) << c.what;
    EXPECT_EQ(rec->RecordButtonTag, c.tag) << c.what;
    EXPECT_EQ(rec->ClockRunning(), c.state == kRecordRecording) << c.what;
    EXPECT_EQ(shown(mark), c.mark) << c.what;
    EXPECT_EQ(shown(record), c.record) << c.what;
    EXPECT_EQ(shown(stop), c.stop) << c.what;
    // The manager link knows whether a recording runs.
    EXPECT_EQ(TelephonySubsystem()->Ami()->RecordingClockRunning, c.state == kRecordRecording);
    if (c.state == kRecordRefused) {
        // Said in words, still and red, on the panel and in the open editor.
        EXPECT_EQ(rec->labRec->text(), U("녹취 실패"));
        EXPECT_EQ(mark->text(), U("녹취 실패"));
        EXPECT_TRUE(mark->styleSheet().contains("255, 0, 0"));
    }
}

// The two cases with state 13 differ in is_autoip alone: with 1 the record button disappears,
// while its tag is 1 in both. A refused recording shows the mark and the record button together,
// so the user sees the failure and can try again.
INSTANTIATE_TEST_SUITE_P(States, RecordingStates,
                         ::testing::Values(StateCase{"recording", 12, 0, true, false, true, -1},
                                           StateCase{"stopped", 13, 0, false, true, false, 1},
                                           StateCase{"stopped too", 14, 0, false, true, false, 1},
                                           StateCase{"stopped on a CTI-server client", 13, 1, false, false, false, 1},
                                           StateCase{"not started", 21, 0, false, true, false, 0},
                                           StateCase{"refused by the exchange", 23, 0, true, true, false, 1},
                                           StateCase{"idle without the exchange", 22, 0, false, false, false, 0}),
                         NameFromWhat());

TEST_F(RecordingTest, MarkBlinksRedAndYellow)
{
    rec->ShowRecordState(kRecordRecording);
    // The timer's handler is called directly, so the test does not wait for real ticks. Both style
    // sheets are searched as one text, because the test does not care which colour comes first.
    rec->timeRecTimer();
    const QString first = rec->labRec->styleSheet();
    rec->timeRecTimer();
    EXPECT_NE(rec->labRec->styleSheet(), first);
    EXPECT_TRUE(QStringList({first, rec->labRec->styleSheet()}).join(' ').contains("255, 0, 0"));
    EXPECT_TRUE(QStringList({first, rec->labRec->styleSheet()}).join(' ').contains("255, 255, 0"));
    // Pressing record while the clock runs does nothing.
    Dm->CtiSettings.device_offset = 16;
    rec->sbRecordClick();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecordingTest, RecordButtonOnTheExchangeStartsAMonitor)
{
    AmiPeer peer;
    Dm->CtiSettings.device_offset = 16;
    Dm->CtiSettings.autorun = 1;
    Dm->CtiSettings.cti_mypbx_ip = "127.0.0.1";
    Dm->CtiSettings.cti_mypbx_port = peer.Port();
    Dm->CtiSettings.cti_keyphoneno = "201";
    Dm->CtiSettings.cti_mypbx_id = "admin";
    Dm->CtiSettings.cti_mypbx_pwd = "mirabelt";
    TAmiLink *ami = TelephonySubsystem()->Ami();
    ami->Start();
    ASSERT_TRUE(peer.WaitLoggedIn());
    // Both ends are awaited: the peer has accepted the login before its answer has been read by
    // the link, and a click in between would find the link not logged in.
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return ami->IsLoggedIn(); }));
    // Without the call log there is no recording.
    Dm->CtiSettings.is_info_save = 0;
    rec->sbRecordClick();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(U("[발신자 정보 저장]")));
    Dm->CtiSettings.is_info_save = 1;
    // The call is written straight into the link's state instead of being played through the peer.
    // The caller and called numbers return in the recording's name, which must end in
    // ".01012345678.201".
    ami->State.own = {"201", "SIP/201-0001", "77.2"};
    ami->State.calling.number = "01012345678";
    ami->State.called.number = "201";
    rec->sbRecordClick();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("monitor") == 1; }));
    EXPECT_TRUE(ami->State.monitorFileBase.endsWith(".01012345678.201"));
    // The recording state is set by hand, so the stop button has a running recording to end
    // without the peer having to report one.
    rec->ShowRecordState(kRecordRecording);
    rec->sbStopClick();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("stopmonitor") == 1; }));
    EXPECT_EQ(rec->RecordButtonTag, 1);
    ami->Stop();
}

// ---------------------------------------------------------------- playing

TEST_F(RecordingTest, LocalNamesAreLowerCasedAndGetTheirExtension)
{
    folder->WriteFile("Data_Voice/20261214_101010.0212345678.201.wav", Wav());
    // One name comes without an extension and one with it in capitals. Both must lead to the same
    // lower-case path, which matters on a file system that tells capitals apart.
    rec->PlayRecording("20261214_101010.0212345678.201");
    rec->PlayRecording("20261214_101010.0212345678.201.WAV");
    const QString path = folder->File("Data_Voice/20261214_101010.0212345678.201.wav");
    EXPECT_EQ(played, (QStringList{"Quillotune " + path, "Quillotune " + path}));
    // A missing file, a short name and a name that tries to leave the folder play nothing.
    rec->PlayRecording("nothing-here");
    rec->PlayRecording("abc");
    // This file lies one folder above the recordings, just where "../secret" would lead. With the
    // step removed the name is "secret", which does not exist in the recording folder.
    folder->WriteFile("secret.wav", "x");
    rec->PlayRecording("../secret");
    EXPECT_EQ(played.size(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecordingTest, RealPlayerGetsTheFileAsItsOneArgument)
{
    const QString out = folder->File("player-args.txt");
    // printf repeats its format for each argument, so every argument ends in a bar. A path split
    // at a blank would give two or more bars, where the check below expects one.
    folder->WriteFile("Quillotune", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out.toLocal8Bit() + "'\n");
    QFile::setPermissions(folder->File("Quillotune"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    rec->startPlayer = [](const QString &player, const QStringList &args) { return QProcess::startDetached(player, args); };
    folder->WriteFile("Data_Voice/a b'; touch x.wav", Wav());
    // The file exists under exactly this name, but the name is cut to "abtouchx" before the
    // lookup, so no file is found and no player starts.
    rec->PlayRecording("a b'; touch x");
    // The unsafe characters are gone from the name: nothing of it reaches a command line.
    EXPECT_FALSE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 500));
    folder->WriteFile("Data_Voice/call-1.wav", Wav());
    rec->PlayRecording("call-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 5000));
    EXPECT_EQ(folder->ReadFile("player-args.txt"), folder->File("Data_Voice/call-1.wav").toLocal8Bit() + "|");
    // Without a player: said, not silent.
    Dm->CtiSettings.cti_rec_player = "NoPlayer.exe";
    rec->PlayRecording("call-1");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), SiblingMissingText("NoPlayer.exe"));
}

struct RemoteCase
{
    const char *what;
    const char *domain;
    const char *url;
    bool message;
};

void PrintTo(const RemoteCase &c, std::ostream *os)
{
    *os << c.what;
}

class RecordingRemoteRules : public RecordingTest, public ::testing::WithParamInterface<RemoteCase>
{
};

// With voip_ftp_upload_mode at 1 the recording comes from the remote store. Missing settings or an
// address of another kind are told to the user, while four characters in both fields end without a
// message. In each case nothing is fetched and nothing played.
TEST_P(RecordingRemoteRules, ShortSettingsFetchNothing)
{
    Dm->CtiSettings.voip_ftp_upload_mode = 1;
    Dm->CtiSettings.voip_ftp_upload_domain = GetParam().domain;
    Dm->CtiSettings.voip_ftp_upload_url = GetParam().url;
    rec->PlayRecording("20261214_101010.0212345678.201");
    EXPECT_FALSE(rec->Downloading()) << GetParam().what;
    EXPECT_EQ(!messages.isEmpty(), GetParam().message) << GetParam().what;
    EXPECT_TRUE(played.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rules, RecordingRemoteRules,
                         ::testing::Values(RemoteCase{"nothing set", "", "", true},
                                           RemoteCase{"four characters each", "a.bc", "http", false},
                                           RemoteCase{"an address that is no web address", "", "file:///etc", true}),
                         NameFromWhat());

class RecordingHttpTest : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        WriteServed("voice/20261214_101010.0212345678.201.wav", Wav());
        const quint16 port = FreePort();
        http = std::make_unique<PythonServer>(
            QStringList{"-m", "http.server", "--bind", "127.0.0.1", "--directory", served.path(), QString::number(port)}, port);
        if (!http->up)
            GTEST_FAIL() << "python3 http.server could not start: the test's own server is part of the test";
        Dm->CtiSettings.voip_ftp_upload_mode = 1;
        Dm->CtiSettings.voip_ftp_upload_url = QStringLiteral("http://127.0.0.1:%1/voice/").arg(port);
    }
    void TearDown() override
    {
        RecordingTest::TearDown();
        // The server goes last, because the base TearDown may still be waiting for a download from
        // it.
        http.reset();
    }
    std::unique_ptr<PythonServer> http;
};

TEST_F(RecordingHttpTest, RealWavArrivesWholeAndIsPlayed)
{
    QFile::remove(Temp());
    // An older download lies in the way, longer-lived than its recording. The test passes only if
    // the new bytes replace it completely.
    folder->WriteFile("Data_Voice/temp_download.wav", "an older download");
    rec->PlayRecording("20261214_101010.0212345678.201.WAV");
    // PlayRecording returns while the fetch is still under way; the outcome comes later through
    // the event loop, so nothing about the file may be checked before WaitDownload.
    EXPECT_TRUE(rec->Downloading());
    // A second request while one runs is refused with a message.
    rec->PlayRecording("20261214_101010.0212345678.201");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), U("이미 작업중입니다. 잠시만 기다려 주세요"));
    ASSERT_TRUE(WaitDownload());
    EXPECT_EQ(folder->ReadFile("Data_Voice/temp_download.wav"), Wav());
    // One entry shows that the refused request was dropped and not kept for later.
    EXPECT_EQ(played, QStringList{"Quillotune " + Temp()});
    EXPECT_EQ(QDir(folder->File("Data_Voice")).entryList({"*.part"}, QDir::Files), QStringList());
}

TEST_F(RecordingHttpTest, MissingFileIsAMessageAndLeavesNoFile)
{
    rec->PlayRecording("20261214_999999.0212345678.201");
    ASSERT_TRUE(WaitDownload());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(U("녹취 파일을 받지 못했습니다.")));
    EXPECT_FALSE(QFileInfo::exists(Temp()));
    EXPECT_EQ(QDir(folder->File("Data_Voice")).entryList({"*.part"}, QDir::Files), QStringList());
    EXPECT_TRUE(played.isEmpty());
}

TEST_F(RecordingTest, ServerThatNeverAnswersTimesOutWithoutFreezingTheWindow)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    // The connections are accepted and kept but never answered, so the time limit has to end the
    // fetch; a closed port would fail at once and test something else.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    Dm->CtiSettings.voip_ftp_upload_mode = 1;
    Dm->CtiSettings.voip_ftp_upload_url = QStringLiteral("http://127.0.0.1:%1/voice").arg(silent.serverPort());
    rec->TimeoutSeconds = 1;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    rec->PlayRecording("20261214_101010.0212345678.201");
    ASSERT_TRUE(WaitDownload());
    // One second holds about twenty ticks of 50 ms. Half of them are enough, which leaves room for
    // a slow machine, while a fetch that blocked the thread would let hardly any through.
    EXPECT_GE(ticks, 10); // the event loop went on meanwhile
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(U("녹취 파일을 받지 못했습니다."))) << messages.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Temp()));
}

class RecordingFtpTest : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        WriteServed("20261214_101010.0212345678.201.wav", Wav());
        const quint16 port = FreePort();
        ftp = std::make_unique<PythonServer>(QStringList{"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-d",
                                                         served.path(), "-u", "rec", "-P", "s3cret"},
                                             port);
        if (!ftp->up)
            GTEST_FAIL() << "python3-pyftpdlib could not start: the test's own server is part of the test";
        // Port and login must match the arguments given to the server above. The port is a string
        // in the settings, and the web address is not touched here, unlike in the HTTP fixture.
        CtiSettings &cti = Dm->CtiSettings;
        cti.voip_ftp_upload_mode = 1;
        cti.voip_ftp_upload_domain = "127.0.0.1";
        cti.voip_ftp_upload_port = QString::number(port);
        cti.voip_ftp_upload_id = "rec";
        cti.voip_ftp_upload_password = "s3cret";
    }
    void TearDown() override
    {
        RecordingTest::TearDown();
        ftp.reset();
    }
    std::unique_ptr<PythonServer> ftp;
};

TEST_F(RecordingFtpTest, RecordingIsFetchedWithTheStoreLogin)
{
    // The name already ends in ".wav" and must not get the extension twice, or the store would not
    // have the file.
    rec->PlayRecording("20261214_101010.0212345678.201.wav");
    ASSERT_TRUE(WaitDownload());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(folder->ReadFile("Data_Voice/temp_download.wav"), Wav());
    EXPECT_EQ(played, QStringList{"Quillotune " + Temp()});
}

TEST_F(RecordingFtpTest, WrongLoginOrMissingFileIsAMessage)
{
    Dm->CtiSettings.voip_ftp_upload_password = "wrong";
    rec->PlayRecording("20261214_101010.0212345678.201.wav");
    ASSERT_TRUE(WaitDownload());
    // The exact counts, one and then two, show that each failure gives one message. The second
    // fetch also shows that a failed one does not block the next.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.last().startsWith(U("접속에 실패 했습니다. 환경을 확인해 주세요")));
    Dm->CtiSettings.voip_ftp_upload_password = "s3cret";
    rec->PlayRecording("20261214_000000.0212345678.201.wav");
    ASSERT_TRUE(WaitDownload());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(Temp()));
    EXPECT_TRUE(played.isEmpty());
}

} // namespace
