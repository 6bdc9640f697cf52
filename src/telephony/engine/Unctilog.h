#pragma once
// The call log writer: every write of the telephony side into the call and consultation log
// CTI. Values always travel as bound parameters: numbers, call ids and channel names come
// from the telephone system.
#include "core/data/Unrecords.h"

#include <QString>

inline constexpr int kCallLogInsert = 0;    // the row of a ringing or dialled call
inline constexpr int kCallLogClose = 1;     // its end time and length at hang-up
inline constexpr int kCallLogRecording = 2; // a recording row

// Mode 0 inserts the call row (start time now, length 0), mode 1 closes it (end time now and
// the length in whole seconds), mode 2 inserts a recording row (GUBUN "녹취"). The record is
// updated in place with the times written. True when written, or when there was nothing to
// do (mode 1 without a call, no database); false when the statement failed. An insert
// whose key clashes is retried once with a fresh key.
bool WriteCallLog(CurrentCallRecord &record, int mode);

// GUBUN of the rows of one link call id ("통화", "부재", "취소", "완료", "기타"). Failures
// are swallowed (false).
bool SetCallResultBySid(const QString &callId, const QString &result);
// RECFILE (the file name without its folder) of the rows of one call id and channel.
bool SetCallRecFileBySid(const QString &callId, const QString &channel, const QString &file);

// Seconds from one "yyyy-MM-dd HH:mm:ss" time to another, 0 when either is unreadable.
int SecondsBetween(const QString &from, const QString &to);
