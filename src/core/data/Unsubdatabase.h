#pragma once
// Database helpers of unit Unsubfunction: the same few ways for every form to touch the main
// database without a dataset of its own: look a customer up, fill a pick list from a column
// or a query, update one column, delete rows, count rows, write one field of an open
// dataset, keep the contact column captions of ADDRINFO at hand, and the contact list's sort
// setting.
//
// Every value travels as a bound parameter. Table and column names are program constants
// and are still checked against the database: a table must exist and a column must be one
// of the table's own, anything else is refused before a statement is built. A condition is a
// SqlCondition: a predicate made by the caller from program constants, with '?' where a
// value goes, and the values in order.
#include "core/data/Unrecords.h"
#include "core/settings/Unsettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

class DataSetModel;
class QSqlRecord;
class SqlDataSet;

// A WHERE condition: `where` is the predicate without the keyword ("ADDROID = ? AND
// SUBAL = ?"), with one '?' per value. Changes to a whole table need AllRows(): an empty
// condition is never taken to mean "every row" by UpdateColumn or DeleteRows.
struct SqlCondition
{
    QString where;
    QVariantList values;
    bool allRows = false;

    SqlCondition() = default;
    SqlCondition(QString predicate, QVariantList boundValues = {})
        : where(std::move(predicate)), values(std::move(boundValues))
    {
    }
    static SqlCondition AllRows()
    {
        SqlCondition c;
        c.allRows = true;
        return c;
    }
    bool IsEmpty() const { return where.trimmed().isEmpty(); }
};

// The statement FindCustomer ran: its text (lines joined by line breaks, '?' for values) and
// the condition alone, which the contact list can load again to show the same rows.
struct FoundCustomerQuery
{
    QString sql;
    SqlCondition condition;
};

// The text with LIKE's wildcards and the escape character itself taken literally, for a
// pattern that the statement marks with ESCAPE '\'.
QString EscapeLikeText(const QString &text);
// "%text%" with the text's own wildcards escaped: a '%' or '_' a user types is that character.
QString LikeContainsPattern(const QString &typed);

// A condition that matches the contacts whose HPHONE, TEL1, TEL2, TEL3 or FAX2 contains the
// number, its wildcards taken literally.
SqlCondition PhoneContainsCondition(const QString &number);
// "OID IN ( ?, ... ) " for `count` keys, bound in order.
QString OidInCondition(qsizetype count);

// True when the name is a plain identifier naming a table of the database, or a column of
// that table (compared without regard to case).
bool IsKnownTable(const QSqlDatabase &db, const QString &table);
bool IsTableColumn(const QSqlDatabase &db, const QString &table, const QString &column);

// FindCustomer modes.
inline constexpr int kFindEquals = 0;     // column = value
inline constexpr int kFindStartsWith = -1; // column LIKE value% (value's wildcards literal)
inline constexpr int kFindEndsWith = 1;    // column LIKE %value (value's wildcards literal)

// Looks a contact up in `table` (the callers pass "ADDR") by one column. The summary is
// cleared first; an empty value returns nothing at once and leaves it cleared. Otherwise
// NAME is preset to "미확인" and, when rows match, the first fills the summary and every
// further row gives one line "%-20.20s  %-26.26s  %13s" of NAME, OFFICE and HPHONE (widths in
// CP949 bytes). No match, a refused name or a failed statement: nothing (a failure other
// than a lost connection is shown). One match: an empty list. When rows were found and
// queryOut is given it receives the statement.
std::optional<QStringList> FindCustomer(const QSqlDatabase &db, const QString &table, const QString &column,
                                        const QString &value, CustomerSummary &summary, int mode,
                                        FoundCustomerQuery *queryOut = nullptr);
// The same with a whole condition (search mode 2); an empty condition returns
// nothing at once.
std::optional<QStringList> FindCustomer(const QSqlDatabase &db, const QString &table, const SqlCondition &condition,
                                        CustomerSummary &summary, FoundCustomerQuery *queryOut = nullptr);

// The summary of a contact row (its columns by name) and its line among a look-up's further
// matches, as FindCustomer makes them.
void FillCustomerSummary(const QSqlRecord &row, CustomerSummary &summary);
QString OtherCustomerLine(const QSqlRecord &row);

// Fills the list with the column's text of every row of "SELECT DISTINCT column FROM table
// ORDER BY column" on the data module's read connection, after clearing it and adding the
// first entry when one is given (callers pass an empty text, which stands for any value).
// False when a name is refused or the statement failed (a failure other than a lost
// connection is shown).
bool FillDistinctList(const QString &table, const QString &column, QStringList &list,
                      const std::optional<QString> &firstEntry = std::nullopt);

// As FillDistinctList, on the statement made of the select text (a program constant), the
// condition and the order text ("ORDER BY" with column names and ASC/DESC only), taking
// the named column of each row.
bool FillListFromQuery(const QString &selectSql, const SqlCondition &condition, const QString &orderBy,
                       const QString &column, QStringList &list,
                       const std::optional<QString> &firstEntry = std::nullopt);

// The entries of pick list `listId` of table ITEMS in their SORTNO order (column DOC), after
// the first entry when one is given (an empty one too).
bool FillItemsList(QStringList &list, int listId, const std::optional<QString> &firstEntry = std::nullopt);

// "UPDATE table SET column = ? WHERE condition" committed on its own. A text value is cut to
// the column's width in CP949 bytes on a whole character. An empty condition is refused
// unless it is SqlCondition::AllRows(). False when refused or when the statement failed;
// nothing is shown.
bool UpdateColumn(const QSqlDatabase &db, const QString &table, const SqlCondition &condition,
                  const QString &column, const QVariant &value);

// "DELETE FROM table WHERE condition" committed on its own, only when the logged-in user has
// the delete right (DELETEOK of the data module's user settings). An empty condition is
// refused unless it is SqlCondition::AllRows(). False when refused, without the right or when
// the statement failed; nothing is shown.
bool DeleteRows(const QSqlDatabase &db, const QString &table, const SqlCondition &condition);

// "SELECT count(*) as reccount FROM table" with the condition when one is given, on the data
// module's read connection; 0 on any failure (nothing is shown).
int CountRows(const QString &table, const SqlCondition &condition = {});

// Section SORT_FIELD of ".\system\Tarnwick.ini": the contact list's sort column (key
// SORT_FILED_NAME, as older installations spell it) and the descending flag (SORT_DESC_MODE).
// The loader returns the flag and puts the column, trimmed, into `column` (the default when
// the key is missing or does not hold a plain column name).
bool LoadSortSetting(QString &column, const QString &defaultColumn);
void SaveSortSetting(const QString &column, bool descending);

// Fills the captions from the rows of ADDRINFO whose ISTITLE is 'T', at most 15 in FDOC
// order, through the data module (connecting first). Every entry is cleared first, so fewer
// rows than before leave no stale captions. Failures are silent and keep what was filled.
void LoadFieldTitles(FieldTitleTable &table);
void LoadFieldTitles(); // the data module's UserSettings.field_titles

// The caption of a contact column: the FTITLE of the first entry whose FNAME is exactly the
// column name; when none matches or it is empty the default caption; then the suffix; at most
// 29 CP949 bytes. captionOut, when given, receives the found FTITLE alone (empty when none).
QString LookupFieldTitle(const FieldTitleTable &table, const QString &column, QString *captionOut = nullptr,
                         const QString &defaultCaption = QString(), const QString &suffix = QString());

// The standing name of a contact column whose caption the user may give (the contact list's
// and ADDRINFO's own: "관계(1)", "사용자지정 1", "사용자지정일 1", ...); empty for others.
QString StandingFieldCaption(const QString &column);
// The user's caption of the column, or its standing name while the user has given none.
QString FieldCaption(const FieldTitleTable &table, const QString &column);

// The user's captions on the columns of a contact grid: every column with a title whose field
// is not keepField takes the caption found for its field; then the user fields EXT1, EXT2 and
// EXTSTR1..5 take the captions of USER_FIELD_INFO that are longer than 3 bytes.
void SetGridFieldCaptions(DataSetModel &model, const QString &keepField, const UserSettings &settings);

// One field of an open dataset: a browsing dataset is put into append state when empty and
// into edit state otherwise; the dataset is not posted (its post cuts texts to the column
// widths). False when the dataset is closed or has no such field.
bool SetFieldString(SqlDataSet &dataSet, const QString &field, const QString &text);
bool SetFieldInteger(SqlDataSet &dataSet, const QString &field, int value);
bool SetFieldCurrency(SqlDataSet &dataSet, const QString &field, double amount);

