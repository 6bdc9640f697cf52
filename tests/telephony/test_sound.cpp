// The main window's sound through the real media player: wav and mp3 files play once to
// their end (with no sound card the backend plays them to no speaker, in real time, so the
// player's state shows what a person would hear), a sound is stopped or replaced, files it
// cannot play are traced and never shown, the clock's alarm plays its file and shows its
// text, and a machine without the backend's plugins plays nothing and keeps running.
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unalarm.h"
#include "core/shell/Unalarm_notice.h"
#include "core/text/Uncodec.h"
#include "telephony/settings/Unctisettings.h"
#include "telephony/ui/Unsoundplayer.h"

#include "CtiFixture.h"
#include "SoundFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLCDNumber>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

bool WaitFor(const std::function<bool()> &condition, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

class SoundTest : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        Dm->UserSettings.IS_DEBUG_MODE = 1;
        QDir().mkpath(folder->File("sounds"));
        sound = TelephonySubsystem()->Sound();
    }

    QString Sound(const QString &name) { return folder->File("sounds/" + name); }
    QString TraceText()
    {
        QFile file(CtiLogPath("cti_trace.txt"));
        return file.open(QIODevice::ReadOnly) ? FromCp949(file.readAll()) : QString();
    }
    // The player lives in the sound module, held by the object the sound hands out.
    QMediaPlayer *Player()
    {
        QObject *holder = sound->Player();
        return holder ? holder->findChild<QMediaPlayer *>() : nullptr;
    }
    bool Playing(const QString &file)
    {
        return Player() && Player()->source() == QUrl::fromLocalFile(file)
               && Player()->playbackState() == QMediaPlayer::PlayingState;
    }
    bool NoBoxShown()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w) && w->isVisible())
                return false;
        return messages.isEmpty();
    }

    TSoundPlayer *sound = nullptr;
};

// ------------------------------------------------------------------ playing

TEST_F(SoundTest, WavAndMp3PlayOnceToTheirEnd)
{
    const struct
    {
        const char *name;
        bool (*write)(const QString &, int);
    } cases[] = {
        {"bell.wav", WriteToneWav},
        {"bell.mp3", WriteSilentMp3},
        {"BELL 2.WAV", WriteToneWav}, // the name as the file dialog gave it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Sound(c.name);
        ASSERT_TRUE(c.write(file, 600));
        Telephony().PlaySoundFile(file);
        ASSERT_TRUE(WaitFor([&] { return Playing(file); }));
        ASSERT_TRUE(WaitFor([&] { return Player()->mediaStatus() == QMediaPlayer::EndOfMedia; }))
            << Player()->errorString().toStdString();
        EXPECT_EQ(Player()->playbackState(), QMediaPlayer::StoppedState);
        EXPECT_EQ(Player()->error(), QMediaPlayer::NoError) << Player()->errorString().toStdString();
        QTest::qWait(200);
        EXPECT_EQ(Player()->playbackState(), QMediaPlayer::StoppedState) << "played once";
        EXPECT_FALSE(TraceText().contains(file)) << TraceText().toStdString();
    }
}

// A program folder as delivered: the settings' default bells, the lift-the-handset prompt
// and the alarm name files that are there, and each plays to its end.
TEST_F(SoundTest, DeliveredDefaultSoundsArePresentAndPlay)
{
    const QDir delivered(QStringLiteral(TARNWICK_SOURCE_DIR "/data/program/system"));
    QDir().mkpath(folder->File("system"));
    for (const QString &name : delivered.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(delivered.filePath(name), folder->File("system/" + name))) << name.toStdString();
    CtiSettings settings;
    LoadCtiSettings(settings);
    for (const QString &file : {settings.cti_connect_sound_file, settings.cti_connect_sound_file2,
                                settings.cti_connect_sound2_file, DefaultAlarmSoundFile()}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFileInfo(file).isFile());
        Telephony().PlaySoundFile(file);
        ASSERT_TRUE(WaitFor([&] { return Playing(file); }));
        ASSERT_TRUE(WaitFor([&] { return Player()->mediaStatus() == QMediaPlayer::EndOfMedia; }))
            << Player()->errorString().toStdString();
        EXPECT_EQ(Player()->error(), QMediaPlayer::NoError) << Player()->errorString().toStdString();
    }
    EXPECT_FALSE(TraceText().contains("System")) << TraceText().toStdString();
}

TEST_F(SoundTest, StopEndsTheSoundAndCancelsOneAboutToPlay)
{
    const QString first = Sound("first.wav"), second = Sound("second.wav");
    ASSERT_TRUE(WriteToneWav(first, 8000));
    ASSERT_TRUE(WriteToneWav(second, 8000));

    // Asked and stopped within one handler (a ring answered in the same read): nothing plays.
    Telephony().PlaySoundFile(first);
    Telephony().StopSound();
    QTest::qWait(300);
    EXPECT_TRUE(!Player() || Player()->playbackState() != QMediaPlayer::PlayingState);

    Telephony().PlaySoundFile(first);
    ASSERT_TRUE(WaitFor([&] { return Playing(first); }));
    // A later sound takes the place of the one that plays.
    Telephony().PlaySoundFile(second);
    ASSERT_TRUE(WaitFor([&] { return Playing(second); }));
    Telephony().StopSound();
    EXPECT_EQ(Player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_NE(Player()->mediaStatus(), QMediaPlayer::EndOfMedia);

    // The same file again plays from its start.
    Telephony().PlaySoundFile(second);
    ASSERT_TRUE(WaitFor([&] { return Playing(second); }));
    EXPECT_LT(Player()->position(), 4000);
}

// ------------------------------------------------------------------ failures

TEST_F(SoundTest, FilesThatCannotPlayAreTracedAndNeverShown)
{
    const struct
    {
        const char *what;
        QString file;
        std::function<void(const QString &)> make;
        const char *traced; // after "<file> : "; empty: any word of the backend
        bool loadsBackend;
    } cases[] = {
        {"missing", Sound("cti_bell_00.wav"), {}, "no such file", false},
        {"no name", QString(), {}, "no such file", false},
        {"a folder", Sound("folder.wav"), [](const QString &f) { QDir().mkpath(f); }, "not a readable file", false},
        {"not a sound", Sound("notes.mp3"),
         [](const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("these are the minutes of the meeting, not a sound\n").repeated(40));
         },
         "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.make)
            c.make(c.file);
        Telephony().PlaySoundFile(c.file);
        const QString line = c.file + " : " + QString::fromUtf8(c.traced);
        ASSERT_TRUE(WaitFor([&] { return TraceText().contains(line); }, 5000)) << TraceText().toStdString();
        if (!c.loadsBackend) {
            EXPECT_EQ(Player(), nullptr) << "nothing to play: the backend is not loaded for it";
        }
        EXPECT_TRUE(!Player() || Player()->playbackState() != QMediaPlayer::PlayingState);
        EXPECT_TRUE(NoBoxShown()) << messages.join('\n').toStdString();
    }
    // The backend's failure is one trace line, however many words it says.
    QTest::qWait(200);
    EXPECT_EQ(TraceText().count(Sound("notes.mp3") + " : "), 1) << TraceText().toStdString();

    // A good file plays after a bad one.
    const QString good = Sound("good.wav");
    ASSERT_TRUE(WriteToneWav(good, 3000));
    Telephony().PlaySoundFile(good);
    EXPECT_TRUE(WaitFor([&] { return Playing(good); }));
}

// The plugin folders GStreamer would search, set for one case and put back afterwards.
class PluginFolder
{
public:
    explicit PluginFolder(const QString &path)
        : system_(qgetenv("GST_PLUGIN_SYSTEM_PATH_1_0")), extra_(qgetenv("GST_PLUGIN_PATH_1_0")),
          backend_(qgetenv("QT_MEDIA_BACKEND"))
    {
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", QFile::encodeName(path));
        qunsetenv("GST_PLUGIN_PATH_1_0");
        qunsetenv("QT_MEDIA_BACKEND");
    }
    ~PluginFolder()
    {
        Restore("GST_PLUGIN_SYSTEM_PATH_1_0", system_);
        Restore("GST_PLUGIN_PATH_1_0", extra_);
        Restore("QT_MEDIA_BACKEND", backend_);
    }

private:
    static void Restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray system_, extra_, backend_;
};

TEST_F(SoundTest, WithoutTheBackendsPluginsNothingPlaysAndTheProgramGoesOn)
{
    const QStringList base = {"libgstcoreelements.so", "libgstplayback.so", "libgstaudioconvert.so",
                              "libgstaudioresample.so", "libgstvolume.so"};
    const struct
    {
        const char *what;
        QStringList plugins;
        const char *missing; // empty: the backend may be made
    } cases[] = {
        {"GStreamer alone", {"libgstcoreelements.so"}, "libgstplayback.so (gstreamer1.0-plugins-base)"},
        {"no good plugins", base, "libgstautodetect.so (gstreamer1.0-plugins-good)"},
        {"all of them", base + QStringList{"libgstautodetect.so"}, ""},
    };
    const QString wav = Sound("bell.wav");
    ASSERT_TRUE(WriteToneWav(wav, 500));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString plugins = folder->File(QStringLiteral("plugins%1").arg(++n));
        QDir().mkpath(plugins);
        for (const QString &p : c.plugins)
            QFile(plugins + "/" + p).open(QIODevice::WriteOnly);
        PluginFolder only(plugins);
        EXPECT_EQ(MissingSoundBackend(), QString::fromUtf8(c.missing).isEmpty() ? QString() : "GStreamer plugin " + QString::fromUtf8(c.missing));
        if (*c.missing) {
            Telephony().PlaySoundFile(wav);
            ASSERT_TRUE(WaitFor([&] { return TraceText().contains(QString::fromUtf8(c.missing)); }))
                << TraceText().toStdString();
            EXPECT_EQ(Player(), nullptr);
            EXPECT_TRUE(NoBoxShown());
        }
    }
    // Another backend than GStreamer looks for no GStreamer plugin.
    PluginFolder none(folder->File("plugins1"));
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    EXPECT_EQ(MissingSoundBackend(), QString());
}

// ------------------------------------------------------------------ the alarm

TEST_F(SoundTest, AlarmPlaysItsSoundAndShowsItsTextUntilConfirmed)
{
    const QString wav = Sound("alarm.wav");
    ASSERT_TRUE(WriteToneWav(wav, 8000));
    TfrmAddrmain window;
    QDateTime now(QDate(2026, 12, 14), QTime(14, 29, 59));
    window.clockNow = [&] { return now; };
    window.AlarmInfo.alram_isalram = 1;
    window.AlarmInfo.alram_sound_si = 14;
    window.AlarmInfo.alram_sound_bun = 30;
    window.AlarmInfo.alram_sound_filename = wav;
    window.AlarmInfo.alram_doc = QString::fromUtf8("거래처 방문 (하늘상사)");
    window.show();
    window.timeTimeTimer();
    EXPECT_FALSE(window.frmAlarm_notice);
    now = now.addSecs(2); // the tick of 14:30:00 came late
    window.timeTimeTimer();

    ASSERT_TRUE(WaitFor([&] { return Playing(wav); }));
    TfrmAlarm_notice *notice = window.frmAlarm_notice;
    ASSERT_TRUE(notice);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notice));
    EXPECT_EQ(notice->labAlram_doc->text(), QString::fromUtf8("거래처 방문 (하늘상사)"));
    EXPECT_EQ(notice->windowTitle(), QString::fromUtf8("알람 14:30:00"));
    EXPECT_EQ(window.ClockColor(), QColor(0, 255, 0));
    // The alarm's time in lime digits on black.
    const QImage digits = notice->mmledTime->grab().toImage();
    int lime = 0;
    for (int y = 0; y < digits.height(); ++y)
        for (int x = 0; x < digits.width(); ++x)
            lime += digits.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_GT(lime, 100);

    QTest::mouseClick(notice->sbOk, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !window.frmAlarm_notice; }));
    EXPECT_EQ(Player()->playbackState(), QMediaPlayer::StoppedState) << "confirming silences it";
    EXPECT_NE(Player()->mediaStatus(), QMediaPlayer::EndOfMedia);
    EXPECT_EQ(window.ClockColor(), QColor(0, 255, 0)) << "lime until the clock button";
}

} // namespace
