#pragma once
// What the day view reads and how it decides what falls on the day: the rows of its three
// queries, the anniversary condition, the rule that tells a date falling on the day from
// one that only came along with its row, and where the companion finds the database.
// The window and the print-out both stand on this unit.
#include <QString>
#include <QVariantList>

#include <vector>

class QSqlDatabase;
class QSqlError;
struct DatabasePathSettings;

// One contact of the day (table ADDR).
struct DayContact
{
    QString NAME, OFFICE, BIRTHDAY, BIRTHCHK, MARRYCHK, MARRYDAY, MARRDCHK, HPHONE, TEL1, TEL2, TEL3, EXT1;
};

// One appointment of the day (table DAILY).
struct DayAppointment
{
    QString OID, USERID, OFFICEID, SOID, SDATE, STIME, TITLE, MEMO;
};

// The day memo (table DAILYMM): the stored text, RTF or plain. A memo beyond the memo bound
// (core/text/Unrtf.h) is read only in its beginning: `partial`, with its stored size.
struct DayMemo
{
    bool found = false;
    QString OID, USERID, OFFICEID, SDATE, MEMO;
    qint64 storedSize = 0; // bytes
    bool partial = false;
};

// The anniversary search for one day: the condition of the query with its bound values,
// and the day and lunar day the drawing compares against (empty when the search had no
// kind ticked; the lunar day also when the calendar could not convert the day).
struct AnniversarySearch
{
    QString condition; // "WHERE ..." with '?' for each value
    QVariantList values;
    QString day;      // "yyyy-mm-dd"
    QString lunarDay; // "yyyy-mm-dd"
};

// Builds the search for `day` ("yyyy-mm-dd"). A day the lunar table does not cover still
// finds the solar anniversaries; only the lunar half of each condition is left out. With
// neither kind ticked the condition matches nothing.
AnniversarySearch BuildAnniversarySearch(const QString &day, bool birthday, bool marryday);

// The whole select of the contacts for a search.
QString AnniversarySelect(const AnniversarySearch &search);

// True when the stored date falls on the searched day: its month-day equals the day's and
// the mark is "+" (solar), or equals the lunar day's and the mark is "-" (lunar). The
// month-day is the last five characters, as the query's month-day key takes it, so a date
// stored as "mm-dd" counts as well as "yyyy-mm-dd".
bool FallsOnDay(const QString &stored, const QString &mark, const QString &day, const QString &lunarDay);

// The three queries of a search on an open read connection. False, with the database's
// error, when it refused one; the rows read so far are kept.
bool QueryContacts(QSqlDatabase &db, const AnniversarySearch &search, std::vector<DayContact> &rows, QSqlError &error);
bool QueryAppointments(QSqlDatabase &db, const QString &day, std::vector<DayAppointment> &rows, QSqlError &error);
bool QueryMemo(QSqlDatabase &db, const QString &day, DayMemo &memo, QSqlError &error);

// The database the companion opens: the main program's name for it, except that a local
// folder that does not exist falls back to "Database" in the program folder.
QString DayViewDatabaseName(const DatabasePathSettings &settings);
