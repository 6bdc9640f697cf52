// Tests of the main window's clock and its alarm: the 12-hour display, when the alarm goes
// off (once, also when a tick comes late), the clock button with the alarm dialog, and the
// file "timealram.ini" byte for byte.
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unalarm.h"
#include "core/shell/Unalarm_notice.h"
#include "core/shell/Unget_time_info.h"

#include "core/text/Uncodec.h"
#include "core/services/Telephony.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <memory>

namespace {

// Korean literals in these tests are UTF-8 and pass through here before they are compared with
// widget texts or encoded with ToCp949.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The month is fixed to May 2024, so a test names just the day: days 20 and 21 give two
// neighbouring dates for the checks that cross midnight or repeat the alarm a day later.
QDateTime At(int day, int h, int m, int s)
{
    return QDateTime(QDate(2024, 5, day), QTime(h, m, s));
}

// Decodes the file's CP949 bytes and prints each CRLF as a visible \r\n followed by a real
// newline. A failed comparison then reads line by line, and a bare LF stands out because it lacks
// the marker.
std::string Shown(const QByteArray &bytes)
{
    return FromCp949(bytes).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n\n")).toStdString();
}

// Stands in for the sound output and records calls in one list, so a test can check both how often
// a sound started and whether a stop came after it. The list is borrowed, not owned, and must
// outlive the registration of this object.
class SoundLog : public TelephonyService
{
public:
    explicit SoundLog(QStringList *log) : log_(log) {}
    // The path is logged unchanged, so the expectations also catch a change of letter case, as in
    // "/Sounds/Wake.WAV".
    void PlaySoundFile(const QString &file) override { log_->append("play " + file); }
    void StopSound() override { log_->append("stop"); }

private:
    QStringList *log_;
};

// Runs a real main window on a clock the test sets by hand. No test here waits for time to pass:
// TickAt moves the clock, calls the timer handler directly, and the results are read from the
// window and from the sound log.
class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary program folder comes first because the path of the alarm file is derived
        // from it. The window built below then finds this folder and not the one of a real
        // installation.
        folder = std::make_unique<TempProgramFolder>();
        RegisterTelephony(std::make_unique<SoundLog>(&sounds));
        window = std::make_unique<TfrmAddrmain>();
        // The lambda reads the member at the moment of the call, so assigning a new value to "now"
        // is enough to move the window's clock. It captures the fixture, which therefore has to
        // outlive the window's use of it.
        window->clockNow = [this] { return now; };
    }
    void TearDown() override
    {
        // The window goes first, while its sound service is still registered. The service is
        // unregistered next, before the fixture's members and with them the list it writes to are
        // destroyed.
        window.reset();
        RegisterTelephony(nullptr);
        // The chooser is static and shared by all dialogs, so one left behind would leak into the
        // following tests.
        TfrmGet_time_info::SetSoundFileChooser({});
    }

    // The window compares a tick with the one before it, so the sequence of calls matters: tests
    // tick just before the alarm time first and then at or after it. The time has to be set before
    // the handler runs.
    void TickAt(const QDateTime &t)
    {
        now = t;
        window->timeTimeTimer();
    }

    // Answers the alarm dialog that the clock button opens.
    void AnswerAlarmDialog(std::function<void(TfrmGet_time_info &)> answer)
    {
        // sbClockClick blocks in the modal dialog's own event loop, so the answer must be queued
        // before the click. The zero timer fires inside that loop, once the dialog is up.
        QTimer::singleShot(0, [answer] {
            // The dialog is created inside the window's click handler, so the test reaches it as
            // the active modal widget. If another widget or none is modal at that moment, the
            // assertion fails and the answer is not run.
            auto *dialog = qobject_cast<TfrmGet_time_info *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
        });
    }

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TfrmAddrmain> window;
    QStringList sounds;
    QDateTime now;
};

// --------------------------------------------------------------------------- display

TEST_F(ClockTest, ShowsTwelveHourTimeWithAmPm)
{
    // The display is not a plain 12-hour clock: five past midnight shows hour 0 with AM, while
    // noon shows 12 with PM. From 13:00 on 12 is subtracted, so 13 gives 1 and 23 gives 11.
    const struct
    {
        QTime time;
        int hour;
        const char *mark;
    } cases[] = {
        {QTime(0, 5, 7), 0, "AM:"},   {QTime(11, 59, 59), 11, "AM:"}, {QTime(12, 0, 0), 12, "PM:"},
        {QTime(13, 1, 2), 1, "PM:"},  {QTime(23, 59, 59), 11, "PM:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        TickAt(QDateTime(QDate(2024, 5, 20), c.time));
        EXPECT_EQ(window->mmledH->intValue(), c.hour);
        EXPECT_EQ(window->mmAm->text(), QString::fromLatin1(c.mark));
        EXPECT_EQ(window->mmledM->intValue(), c.time.minute());
        EXPECT_EQ(window->mmledS->intValue(), c.time.second());
    }
    // One of the ticks above is exactly 12:00:00, the time LoadAlarmInfo gives when there is no
    // file. Silence here shows that a fresh window has no armed alarm.
    EXPECT_TRUE(sounds.isEmpty()) << "no alarm after start";
}

// ------------------------------------------------------------------------ when it goes off

TEST(AlarmDueTest, GoesOffOnceWhenItsTimeLiesBetweenTwoTicks)
{
    AlarmInfo daily;
    daily.alram_isalram = 1;
    daily.alram_sound_si = 14;
    daily.alram_sound_bun = 30;
    // The hour is set to 12, which is also what the dialog stores for an hourly alarm. The rows at
    // 9 and 23 o'clock show that this hour is ignored and the minute alone decides.
    AlarmInfo hourly = daily;
    hourly.alram_isloop = 1;
    hourly.alram_sound_si = 12;
    hourly.alram_sound_bun = 15;
    AlarmInfo unarmed = daily;
    unarmed.alram_isalram = 0;
    // An alarm at 00:00 falls on the later date when two ticks lie on either side of midnight, so
    // the check cannot look at the date of the last tick alone.
    AlarmInfo midnight = daily;
    midnight.alram_sound_si = 0;
    midnight.alram_sound_bun = 0;
    // Hour 24 is no time of day. It must not be carried over into the next day, so its row crosses
    // midnight and still expects no alarm.
    AlarmInfo impossible = daily;
    impossible.alram_sound_si = 24;

    // The rule is that the alarm's moment lies after the last tick and not after the current one.
    // From 14:29:59 to 14:30:01 the moment 14:30:00 is inside, so it is due; from 14:30:00 to
    // 14:30:01 it is the excluded start, so it does not ring twice. Without a last tick, or with
    // one later than now, the current second must match exactly.
    const struct
    {
        const char *name;
        // A reference is enough here because the alarms are locals declared above the table and
        // live as long as it does.
        const AlarmInfo &alarm;
        QDateTime last, now;
        bool due;
    } cases[] = {
        {"exact second", daily, At(20, 14, 29, 59), At(20, 14, 30, 0), true},
        {"the tick after", daily, At(20, 14, 30, 0), At(20, 14, 30, 1), false},
        {"skipped second", daily, At(20, 14, 29, 59), At(20, 14, 30, 1), true},
        {"late by minutes", daily, At(20, 14, 29, 59), At(20, 14, 41, 0), true},
        {"before", daily, At(20, 14, 29, 58), At(20, 14, 29, 59), false},
        {"the next day", daily, At(20, 14, 30, 0), At(21, 14, 30, 0), true},
        {"compared in 24 hours", daily, At(20, 2, 29, 59), At(20, 2, 30, 0), false},
        {"milliseconds ignored", daily, At(20, 14, 29, 59).addMSecs(900), At(20, 14, 30, 0).addMSecs(5), true},
        {"no tick before, exact", daily, QDateTime(), At(20, 14, 30, 0), true},
        {"no tick before, later", daily, QDateTime(), At(20, 14, 30, 1), false},
        {"clock set back, exact", daily, At(20, 15, 0, 0), At(20, 14, 30, 0), true},
        {"clock set back, not exact", daily, At(20, 15, 0, 0), At(20, 14, 31, 0), false},
        {"over midnight", midnight, At(20, 23, 59, 59), At(21, 0, 0, 1), true},
        {"hourly at any hour", hourly, At(20, 9, 14, 59), At(20, 9, 15, 0), true},
        {"hourly skipped second", hourly, At(20, 23, 14, 58), At(20, 23, 15, 2), true},
        {"hourly over the hour", hourly, At(20, 9, 59, 59), At(20, 10, 0, 1), false},
        {"hourly the tick after", hourly, At(20, 9, 15, 0), At(20, 9, 15, 1), false},
        {"not armed", unarmed, At(20, 14, 29, 59), At(20, 14, 30, 0), false},
        {"hour out of range", impossible, At(20, 23, 59, 59), At(21, 0, 0, 1), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAlarmDue(c.alarm, c.last, c.now), c.due);
    }
}

// Takes the rule of IsAlarmDue through the real timer handler, where the window itself has to
// remember the previous tick.
TEST_F(ClockTest, AlarmGoesOffOnceEvenWhenTheTickSkipsItsSecond)
{
    window->AlarmInfo.alram_isalram = 1;
    window->AlarmInfo.alram_sound_si = 14;
    window->AlarmInfo.alram_sound_bun = 30;
    window->AlarmInfo.alram_sound_filename = QStringLiteral("/Sounds/Wake.WAV");

    // The first ticks give the window a last tick before the alarm time. Without one, 14:30:01
    // would not count, since it is not the exact second.
    TickAt(At(20, 14, 29, 58));
    TickAt(At(20, 14, 29, 59));
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(window->ClockColor(), QColor(Qt::white));
    TickAt(At(20, 14, 30, 1)); // 14:30:00 never ticked
    TickAt(At(20, 14, 30, 2));
    TickAt(At(20, 14, 30, 3));
    // The sound started at 14:30:01. The two ticks after it have a last tick that is already past
    // 14:30:00, so the log holds a single entry.
    EXPECT_EQ(sounds, QStringList{"play /Sounds/Wake.WAV"});
    EXPECT_EQ(window->ClockColor(), QColor(0, 255, 0)) << "lime until the clock button is pressed";
    EXPECT_EQ(window->AlarmInfo.alram_isalram, 1) << "stays set";

    // The next day at the same time.
    TickAt(At(21, 14, 29, 59));
    // The alarm was never armed again, so this second sound depends on the flag still being 1
    // after the first one.
    TickAt(At(21, 14, 30, 0));
    EXPECT_EQ(sounds.size(), 2);
}

TEST_F(ClockTest, AlarmShowsItsTextInOneNoticeUntilConfirmed)
{
    window->AlarmInfo.alram_isalram = 1;
    // An hourly alarm needs no hour, so the test sets just the minute and expects a notice at a
    // quarter past whatever hour is ticked.
    window->AlarmInfo.alram_isloop = 1;
    window->AlarmInfo.alram_sound_bun = 15;
    window->AlarmInfo.alram_doc = U("약 드실 시간");
    window->show();
    // Counts visible notices among all top-level widgets. A second notice opened by mistake would
    // be counted here, while the window's single pointer could not reveal it.
    const auto notices = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TfrmAlarm_notice *>(w) && w->isVisible();
        return n;
    };

    TickAt(At(20, 9, 14, 59));
    EXPECT_EQ(notices(), 0);
    TickAt(At(20, 9, 15, 0));
    ASSERT_TRUE(window->frmAlarm_notice);
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(window->frmAlarm_notice->labAlram_doc->text(), U("약 드실 시간"));
    EXPECT_EQ(window->frmAlarm_notice->windowTitle(), U("알람 09:15:00"));
    // A modal notice would block the main window until someone confirmed it. The rest of this test
    // relies on ticks still being handled while the notice is open.
    EXPECT_FALSE(QApplication::activeModalWidget()) << "the clock goes on";

    // Not confirmed, it goes off an hour later: the same notice shows the new time.
    window->AlarmInfo.alram_doc.clear();
    // The jump from 09:15:00 to 10:14:59 rings nothing: 09:15 is the excluded start and 10:15 is
    // not reached yet.
    TickAt(At(20, 10, 14, 59));
    TickAt(At(20, 10, 15, 0));
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(window->frmAlarm_notice->windowTitle(), U("알람 10:15:00"));
    EXPECT_EQ(window->frmAlarm_notice->labAlram_doc->text(), U("예약한 시간입니다.")) << "no text: a plain reminder";
    EXPECT_EQ(sounds.size(), 2);

    QTest::mouseClick(window->frmAlarm_notice->sbOk, Qt::LeftButton);
    EXPECT_EQ(sounds.last(), QStringLiteral("stop"));
    // The confirmed notice is deleted through a posted event, which would wait for the event loop.
    // Sending the deferred deletes by hand makes it happen now, so the pointer can be checked for
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->frmAlarm_notice);
    EXPECT_EQ(notices(), 0);

    // The clock button takes a notice away with the sound.
    TickAt(At(20, 11, 14, 59));
    TickAt(At(20, 11, 15, 0));
    ASSERT_EQ(notices(), 1);
    // The answer closes the dialog without accepting, so the notice disappears because the button
    // was pressed and not because a new alarm was set.
    AnswerAlarmDialog([](TfrmGet_time_info &d) { d.sbClose->click(); });
    window->sbClockClick();
    EXPECT_EQ(notices(), 0);
}

// ------------------------------------------------------------------------ clock button

TEST_F(ClockTest, ClockButtonCancelledSwitchesTheAlarmOff)
{
    window->AlarmInfo.alram_isalram = 1;
    window->AlarmInfo.alram_sound_si = 14;
    window->AlarmInfo.alram_sound_bun = 30;
    // No TickAt came before this one, so the alarm goes off because the second matches exactly.
    TickAt(At(20, 14, 30, 0));
    ASSERT_EQ(sounds.size(), 1);

    AnswerAlarmDialog([](TfrmGet_time_info &d) { d.sbClose->click(); });
    // Returns when the queued answer has closed the dialog, so the state below is the final one.
    window->sbClockClick();
    EXPECT_EQ(sounds.last(), QStringLiteral("stop"));
    EXPECT_EQ(window->ClockColor(), QColor(Qt::white));
    EXPECT_FALSE(window->ClockShowsBell());
    // Pressing the button disarms the alarm, and accepting the dialog is what arms it again.
    // Closing the dialog therefore leaves it off.
    EXPECT_EQ(window->AlarmInfo.alram_isalram, 0);
    EXPECT_FALSE(QFile::exists(AlarmIniPath())) << "nothing saved on cancel";

    TickAt(At(21, 14, 29, 59));
    TickAt(At(21, 14, 30, 0));
    // The two entries are the first play and the stop. A ring on the next day would have added a
    // third.
    EXPECT_EQ(sounds.size(), 2) << "no more alarms";
}

TEST_F(ClockTest, ClockButtonAcceptedArmsAndSavesTheAlarm)
{
    // The file is written after SetUp built the window, yet its values have to appear in the
    // dialog, so the stored alarm must be read after the window's construction. Three of the seven
    // keys are left out on purpose, to see how saving adds them.
    folder->WriteFile(QStringLiteral("system/timealram.ini"),
                      ToCp949(U("[ALRAM_TIME_INFO]\r\nalram_sound_filename=/Sounds/Bell.wav\r\n"
                                "alram_doc=회의\r\nalram_sound_si=7\r\nalram_sound_bun=5\r\n")));
    AnswerAlarmDialog([](TfrmGet_time_info &d) {
        // The stored alarm fills the dialog.
        EXPECT_EQ(d.cbSi->currentText(), QStringLiteral("07"));
        EXPECT_EQ(d.cbBun->currentText(), QStringLiteral("05"));
        EXPECT_EQ(d.labAlram_sound_file->text(), QStringLiteral("/Sounds/Bell.wav"));
        EXPECT_EQ(d.edAlram_doc->text(), U("회의"));
        d.cbSi->setCurrentText(QStringLiteral("16"));
        d.cbBun->setCurrentText(QStringLiteral("45"));
        d.cbCho->setCurrentText(QStringLiteral("10"));
        d.edAlram_doc->setText(U("퇴근"));
        d.sbSet->click();
    });
    window->sbClockClick();

    EXPECT_TRUE(window->ClockShowsBell());
    EXPECT_EQ(window->AlarmInfo.alram_isalram, 1);
    EXPECT_EQ(window->AlarmInfo.alram_sound_si, 16);
    EXPECT_EQ(window->AlarmInfo.alram_sound_bun, 45);
    EXPECT_EQ(window->AlarmInfo.alram_sound_cho, 10);
    // Keys already in the file keep their place and get new values; the missing ones follow at the
    // end. That is why the order differs from a file written from scratch, where alram_isalram
    // comes before alram_sound_si.
    const QByteArray expected = ToCp949(U("[ALRAM_TIME_INFO]\r\nalram_sound_filename=/Sounds/Bell.wav\r\n"
                                          "alram_doc=퇴근\r\nalram_sound_si=16\r\nalram_sound_bun=45\r\n"
                                          "alram_isalram=1\r\nalram_sound_cho=10\r\nalram_isloop=0\r\n"));
    EXPECT_EQ(Shown(folder->ReadFile(QStringLiteral("system/timealram.ini"))), Shown(expected));

    // The chosen second is 10, and the ticks at 9 and 11 step over it. This proves that the
    // seconds from the dialog reach the check and that a skipped second is caught.
    TickAt(At(20, 16, 45, 9));
    TickAt(At(20, 16, 45, 11));
    EXPECT_EQ(sounds.last(), QStringLiteral("play /Sounds/Bell.wav"));

    // A new start loads it switched off.
    AlarmInfo reloaded;
    // The file holds alram_isalram=1 at this point, so the 0 expected below comes from loading and
    // not from the stored value.
    LoadAlarmInfo(reloaded);
    EXPECT_EQ(reloaded.alram_isalram, 0);
    EXPECT_EQ(reloaded.alram_sound_si, 16);
}

TEST_F(ClockTest, HourlyAlarmKeepsHourTwelveAndRingsEveryHour)
{
    AnswerAlarmDialog([](TfrmGet_time_info &d) {
        // The hour is chosen before switching to hourly, so the 12 expected later shows that the
        // hidden choice of 3 is dropped.
        d.cbSi->setCurrentText(QStringLiteral("03"));
        d.cbLoop->click();
        EXPECT_FALSE(d.cbSi->isVisible());
        d.cbBun->setCurrentText(QStringLiteral("15"));
        d.sbSet->click();
    });
    window->sbClockClick();
    EXPECT_EQ(window->AlarmInfo.alram_isloop, 1);
    EXPECT_EQ(window->AlarmInfo.alram_sound_si, 12);
    // The three hours run over midnight into the next date. In each, the ticks come one second
    // before the quarter, on it and one second after it, so one ring per hour is expected.
    for (const QDateTime &hour : {At(20, 22, 0, 0), At(20, 23, 0, 0), At(21, 0, 0, 0)}) {
        TickAt(hour.addSecs(14 * 60 + 59));
        TickAt(hour.addSecs(15 * 60));
        TickAt(hour.addSecs(15 * 60 + 1));
    }
    // No sound was chosen and no file was stored, so the default sound is played. The count looks
    // at whole entries, which leaves the stop entries out.
    EXPECT_EQ(sounds.count(QStringLiteral("play ") + DefaultAlarmSoundFile()), 3);
}

// ------------------------------------------------------------------------------ dialog

TEST(AlarmDialogTest, SelectsStoredItemsOrTheirFallbacks)
{
    // Values that are no item of their list fall back: hour 30 to 12, minute 60 and second -1 to
    // 00. An hourly alarm hides the hour list but still selects 12 in it.
    const struct
    {
        int hour, minute, second, hourly;
        const char *hourText, *minuteText, *secondText;
        bool hourShown;
    } cases[] = {
        {7, 7, 55, 0, "07", "00", "55", true}, // 7 minutes is no item: the first one
        {23, 0, 0, 0, "23", "00", "00", true},
        {30, 60, -1, 0, "12", "00", "00", true}, // no such hour: item 12
        {12, 15, 0, 1, "12", "15", "00", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hour);
        // Each row gets a new dialog, so an hour list hidden by one row cannot affect the next.
        TfrmGet_time_info dialog;
        EXPECT_EQ(dialog.windowTitle(), U("예약 시간"));
        EXPECT_EQ(dialog.AlarmAccepted, 0);
        AlarmInfo info;
        info.alram_sound_si = c.hour;
        info.alram_sound_bun = c.minute;
        info.alram_sound_cho = c.second;
        info.alram_isloop = c.hourly;
        dialog.ShowAlarm(info);
        EXPECT_EQ(dialog.cbSi->currentText(), QString::fromLatin1(c.hourText));
        EXPECT_EQ(dialog.cbBun->currentText(), QString::fromLatin1(c.minuteText));
        EXPECT_EQ(dialog.cbCho->currentText(), QString::fromLatin1(c.secondText));
        // The dialog is not shown in this test, and isVisible would be false for both kinds of
        // row. isVisibleTo asks whether the list would be visible if the dialog were.
        EXPECT_EQ(dialog.cbSi->isVisibleTo(&dialog), c.hourShown);
        EXPECT_EQ(dialog.cbLoop->isChecked(), c.hourly == 1);
    }
}

TEST(AlarmDialogTest, TakesNumbersTextsAndTheChosenSoundAsTyped)
{
    TempProgramFolder folder;
    TfrmGet_time_info dialog;
    AlarmInfo info;
    info.alram_sound_filename = QStringLiteral("/no/such/file.wav");
    dialog.ShowAlarm(info);

    QString startedFrom;
    // Takes the place of the file dialog, notes the path it would have opened with and returns a
    // fixed choice. It captures a local by reference, so it is removed right after the click.
    TfrmGet_time_info::SetSoundFileChooser([&startedFrom](QWidget *, const QString &start) {
        startedFrom = start;
        return QStringLiteral("/Media/Alarms/Ring.WAV");
    });
    dialog.sbAlram->click();
    TfrmGet_time_info::SetSoundFileChooser({});
    EXPECT_EQ(startedFrom, DefaultAlarmSoundFile()) << "a missing file starts from the default";
    EXPECT_EQ(dialog.labAlram_sound_file->text(), QStringLiteral("/Media/Alarms/Ring.WAV"));

    dialog.cbSi->setEditText(QStringLiteral("x"));
    // The limit is 127 bytes and each of these characters takes two. 63 of them make 126 bytes; a
    // 64th would need 128, so it is dropped whole and one byte stays unused.
    dialog.edAlram_doc->setText(QString(70, QChar(0xD68C))); // 140 bytes of "회"
    dialog.TakeAlarm(info);
    EXPECT_EQ(info.alram_sound_si, 0) << "text that is not a number gives 0";
    EXPECT_EQ(info.alram_sound_filename, QStringLiteral("/Media/Alarms/Ring.WAV"));
    EXPECT_EQ(info.alram_doc, QString(63, QChar(0xD68C))) << "cut to 127 bytes on a whole character";
    // Arming is left to the main window, which does it after the dialog was accepted.
    EXPECT_EQ(info.alram_isalram, 0) << "the dialog arms nothing";
}

// -------------------------------------------------------------------------------- file

TEST(AlarmFileTest, MissingFileGivesDefaultsAndTheAlarmIsAlwaysOff)
{
    TempProgramFolder folder;
    AlarmInfo info;
    // Starts armed so that the 0 expected below can only come from LoadAlarmInfo.
    info.alram_isalram = 1;
    LoadAlarmInfo(info);
    EXPECT_EQ(info.alram_sound_filename, folder.Path() + QStringLiteral("system/alram01.wav"));
    EXPECT_EQ(info.alram_doc, QString());
    EXPECT_EQ(info.alram_isalram, 0);
    EXPECT_EQ(info.alram_sound_si, 12);
    EXPECT_EQ(info.alram_sound_bun, 0);
    EXPECT_EQ(info.alram_sound_cho, 0);
    EXPECT_EQ(info.alram_isloop, 0);
    EXPECT_EQ(AlarmIniPath(), folder.Path() + QStringLiteral("system/timealram.ini"));

    // Section and keys are written in another letter case and are still found, as alram_isloop=1
    // shows. Blanks around the path are trimmed while the one inside stays, text that is no number
    // gives 0, and the stored armed flag is ignored.
    folder.WriteFile(QStringLiteral("system/timealram.ini"),
                     "[alram_time_info]\r\nALRAM_ISALRAM=1\r\nalram_sound_filename=  /Snd/A B.wav  \r\n"
                     "alram_isloop=1\r\nalram_sound_cho=x\r\n");
    LoadAlarmInfo(info);
    EXPECT_EQ(info.alram_isalram, 0);
    EXPECT_EQ(info.alram_isloop, 1);
    EXPECT_EQ(info.alram_sound_cho, 0);
    EXPECT_EQ(info.alram_sound_filename, QStringLiteral("/Snd/A B.wav"));
}

// An installed program folder holds both "system" (settings) and "System" (sounds): the
// alarm is a setting and lives with the others; one kept beside the sounds by an older build
// moves over once and nothing is lost.
TEST(AlarmFileTest, LivesWithTheSettingsWhenTheSoundFolderIsThereToo)
{
    // The test needs a file system that tells "system" and "System" apart, as its checks look for
    // the same file name in both folders.
    TempProgramFolder folder;
    folder.WriteFile(QStringLiteral("System/alram01.wav"), "RIFF");
    folder.WriteFile(QStringLiteral("system/Tarnwick.ini"), "");
    EXPECT_EQ(AlarmIniPath(), folder.Path() + QStringLiteral("system/timealram.ini"));

    folder.WriteFile(QStringLiteral("System/timealram.ini"), ToCp949(U("[ALRAM_TIME_INFO]\r\nalram_doc=회의 준비\r\n")));
    AlarmInfo info;
    // Loading is what moves the file: before this call it lies beside the sounds, afterwards it
    // exists in the settings folder alone.
    LoadAlarmInfo(info);
    EXPECT_EQ(info.alram_doc, U("회의 준비"));
    EXPECT_TRUE(QFileInfo::exists(folder.Path() + QStringLiteral("system/timealram.ini")));
    EXPECT_FALSE(QFileInfo::exists(folder.Path() + QStringLiteral("System/timealram.ini")));

    info.alram_doc = U("퇴근");
    // Saving after the move must write to the settings folder and must not bring the old file
    // back.
    SaveAlarmInfo(info);
    EXPECT_TRUE(folder.ReadFile(QStringLiteral("system/timealram.ini")).contains(ToCp949(U("alram_doc=퇴근"))));
    EXPECT_FALSE(QFileInfo::exists(folder.Path() + QStringLiteral("System/timealram.ini")));
}

TEST(AlarmFileTest, SaveWritesSevenKeysInOrderAndLoadReadsThemBack)
{
    TempProgramFolder folder;
    AlarmInfo info;
    info.alram_sound_filename = QStringLiteral("/Media/Ring.WAV");
    // The last syllable is in CP949 but not in the smaller KS X 1001 set, so a plain EUC-KR
    // encoder would lose it.
    info.alram_doc = U("점심 약속 똠");
    info.alram_isalram = 1;
    info.alram_sound_si = 9;
    info.alram_sound_bun = 5;
    info.alram_sound_cho = 30;
    info.alram_isloop = 0;
    SaveAlarmInfo(info);
    const QByteArray expected = ToCp949(U("[ALRAM_TIME_INFO]\r\n"
                                          "alram_sound_filename=/Media/Ring.WAV\r\n"
                                          "alram_doc=점심 약속 똠\r\n"
                                          "alram_isalram=1\r\n"
                                          "alram_sound_si=9\r\n"
                                          "alram_sound_bun=5\r\n"
                                          "alram_sound_cho=30\r\n"
                                          "alram_isloop=0\r\n"));
    // The bytes are compared twice: decoded first for a readable message, then raw, because
    // decoding could hide a difference in the bytes themselves.
    const QByteArray written = folder.ReadFile(QStringLiteral("system/timealram.ini"));
    EXPECT_EQ(Shown(written), Shown(expected));
    EXPECT_EQ(written, expected);

    AlarmInfo loaded;
    LoadAlarmInfo(loaded);
    EXPECT_EQ(loaded.alram_sound_filename, info.alram_sound_filename) << "the path keeps its case";
    EXPECT_EQ(loaded.alram_doc, info.alram_doc);
    // The flag was written as 1, as the expected bytes show, so a saved alarm does not survive a
    // restart in the armed state.
    EXPECT_EQ(loaded.alram_isalram, 0);
    EXPECT_EQ(loaded.alram_sound_si, 9);
    EXPECT_EQ(loaded.alram_sound_bun, 5);
    EXPECT_EQ(loaded.alram_sound_cho, 30);

    // A longer text in the file is cut to 127 bytes without splitting a character.
    folder.WriteFile(QStringLiteral("system/timealram.ini"),
                     "[ALRAM_TIME_INFO]\r\nalram_doc=A" + ToCp949(QString(80, QChar(0xC57D))) + "\r\n");
    LoadAlarmInfo(loaded);
    // The single-byte "A" shifts the cut: 1 + 63 * 2 is exactly 127, so here the limit is filled
    // to the last byte, unlike the 126 bytes of a text made of two-byte characters alone.
    EXPECT_EQ(Cp949Length(loaded.alram_doc), 127);
    EXPECT_EQ(loaded.alram_doc, QStringLiteral("A") + QString(63, QChar(0xC57D)));
}

} // namespace
