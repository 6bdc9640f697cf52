#pragma once
// The alarm of the main window's clock: the record, its file ".\System\timealram.ini"
// (section ALRAM_TIME_INFO) and the test the clock makes once a second.
#include <QDateTime>
#include <QString>

struct AlarmInfo
{
    QString alram_sound_filename; // char[128]: full path of the sound
    QString alram_doc;            // char[128]: the alarm text
    int alram_isalram = 0;        // 1: the clock compares; never taken from the file
    int alram_sound_si = 0;       // hour 0-23
    int alram_sound_bun = 0;      // minute
    int alram_sound_cho = 0;      // second
    int alram_isloop = 0;         // 1: the hour is ignored, the alarm goes off every hour
};

// Longest text of the record in CP949 bytes (its fields are NUL-terminated char[128]).
constexpr int kAlarmTextBytes = 127;

QString AlarmIniPath();
// The sound used when none is chosen: "alram01.wav" of the program's System folder.
QString DefaultAlarmSoundFile();

// Loads the file; missing keys give their defaults. The alarm is off afterwards whatever the
// file says, so every start of the program begins without an alarm.
void LoadAlarmInfo(AlarmInfo &info);
// Writes all seven keys in their fixed order.
void SaveAlarmInfo(AlarmInfo info);

// Whether the armed alarm goes off at the tick `now`, the previous tick having been at
// `last`. A tick that comes late must not lose the alarm, and no moment may set it off
// twice: it goes off when its time (of the day, or of the hour when hourly) lies after
// `last` and not after `now`. Without a previous tick, or when the clock went back, only
// the exact second counts.
bool IsAlarmDue(const AlarmInfo &info, const QDateTime &last, const QDateTime &now);
