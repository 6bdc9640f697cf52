/*
 * Keeps the clock's alarm in an INI file and decides at a tick whether it goes off. Loading and
 * saving both merge the old sound folder into the settings folder first and then open the same
 * file, so both work on one alarm. A loaded record is off until a caller sets `alram_isalram` to
 * 1. IsAlarmDue keeps no state of its own: the caller holds the previous tick and passes it in.
 */
#include "core/shell/Unalarm.h"

#include "core/platform/ProgramFolder.h"
#include "core/platform/SystemFolder.h"
#include "core/text/Uncodec.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("ALRAM_TIME_INFO");

// Drops the milliseconds, so that a tick at 12:00:00.350 still equals an alarm set for 12:00:00.
QDateTime ToSecond(const QDateTime &t)
{
    QDateTime s = t;
    const QTime time = t.time();
    s.setTime(QTime(time.hour(), time.minute(), time.second()));
    return s;
}
} // namespace

QString AlarmIniPath()
{
    return BuildExeSubPath(QStringLiteral(".\\system"), QStringLiteral("timealram.ini"));
}

namespace {
// Builds before this one kept the alarm beside the sounds in "System": a user's alarm found
// only there moves to the settings folder with the rest of that folder, so it is neither
// lost nor kept twice (also when the alarm is read before Tarnwick's start merged them).
void MoveAlarmFromSoundFolder()
{
    platform::MergeSystemFolders(platform::ProgramFolder());
}
} // namespace

QString DefaultAlarmSoundFile()
{
    return BuildExeSubPath(QStringLiteral(".\\System"), QStringLiteral("alram01.wav"));
}

void LoadAlarmInfo(AlarmInfo &info)
{
    MoveAlarmFromSoundFolder();
    const TIniFile ini(AlarmIniPath());
    // Trimmed before it is cut, so blanks at the ends use up none of the 127 bytes. The default
    // path goes through the same two steps.
    info.alram_sound_filename = CutToBytes(
        ini.ReadString(kSection, QStringLiteral("alram_sound_filename"), DefaultAlarmSoundFile()).trimmed(),
        kAlarmTextBytes);
    info.alram_doc = CutToBytes(ini.ReadString(kSection, QStringLiteral("alram_doc"), QString()), kAlarmTextBytes);
    info.alram_isalram = 0;
    // The numbers are taken as they stand; IsAlarmDue refuses a time that does not exist, such as
    // minute 60. With no keys in the file the time is 12:00:00.
    info.alram_sound_si = ini.ReadInteger(kSection, QStringLiteral("alram_sound_si"), 12);
    info.alram_sound_bun = ini.ReadInteger(kSection, QStringLiteral("alram_sound_bun"), 0);
    info.alram_sound_cho = ini.ReadInteger(kSection, QStringLiteral("alram_sound_cho"), 0);
    info.alram_isloop = ini.ReadInteger(kSection, QStringLiteral("alram_isloop"), 0);
}

void SaveAlarmInfo(AlarmInfo info)
{
    MoveAlarmFromSoundFolder();
    TIniFile ini(AlarmIniPath());
    ini.BeginUpdate();
    ini.WriteString(kSection, QStringLiteral("alram_sound_filename"), info.alram_sound_filename);
    ini.WriteString(kSection, QStringLiteral("alram_doc"), info.alram_doc);
    ini.WriteInteger(kSection, QStringLiteral("alram_isalram"), info.alram_isalram);
    ini.WriteInteger(kSection, QStringLiteral("alram_sound_si"), info.alram_sound_si);
    ini.WriteInteger(kSection, QStringLiteral("alram_sound_bun"), info.alram_sound_bun);
    ini.WriteInteger(kSection, QStringLiteral("alram_sound_cho"), info.alram_sound_cho);
    ini.WriteInteger(kSection, QStringLiteral("alram_isloop"), info.alram_isloop);
    ini.EndUpdate();
}

bool IsAlarmDue(const AlarmInfo &info, const QDateTime &last, const QDateTime &now)
{
    if (info.alram_isalram != 1 || !now.isValid())
        return false;
    const bool hourly = info.alram_isloop == 1;
    const QDateTime current = ToSecond(now);
    const int hour = hourly ? current.time().hour() : info.alram_sound_si;
    if (!QTime::isValid(hour, info.alram_sound_bun, info.alram_sound_cho))
        return false;
    const QTime at(hour, info.alram_sound_bun, info.alram_sound_cho);

    const QDateTime previous = last.isValid() ? ToSecond(last) : QDateTime();
    if (!previous.isValid() || previous >= current)
        return current.time() == at;

    // The first alarm moment after the previous tick.
    QDateTime next(previous.date(), QTime(hourly ? previous.time().hour() : at.hour(), at.minute(), at.second()));
    // Hourly example for minute 0, second 0, with `last` 10:59:58 and `now` 11:00:01: the first
    // guess, 10:00:00, is not after `last`, so it moves on to 11:00:00, which `now` has passed,
    // and the alarm is due. The following tick starts from 11:00:01 and gets 12:00:00, so the same
    // moment does not count again.
    if (next <= previous)
        next = hourly ? next.addSecs(3600) : QDateTime(previous.date().addDays(1), at);
    return next <= current;
}
