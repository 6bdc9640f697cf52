#pragma once
// The reports of the other windows: cash book, schedule day list, month calendar, contact
// memo, call log and work log. Each takes the ordered list of records its window shows (the
// caller's query rows, already filtered and sorted) and rich text as QTextDocument, and is
// previewed or written to PDF through Report():
//
//     TCashReport cash(records, options);   cash.Report().Preview(this);
//     TCallLogReport calls(from, to, rows); calls.Report().WritePdf(path);
//
// Layout entry 0 of prnsetup.ini gives the font face (and, for the day list, call log and
// the margins and footer) at every run.
#include "printing/Unprnsetup.h"
#include "printing/Unreport.h"

#include <array>
#include <memory>
#include <vector>

class QTextDocument;

// One row of the cash book's query.
struct CashRecord
{
    QString Yearmonth; // the group: one month
    QString INOUTDAY, INOUT, CASHITEM, DOC, INMONEY, OUTMONEY, CASH, NAME, OFFICE;
};
struct CashPrintOptions
{
    bool monthlySums = false;     // the monthly footer "월별 합계"
    bool newPagePerMonth = false;
    QString fromDay, toDay;       // "yyyy-mm-dd"
    QString totalIn, totalOut, balance; // the window's totals, printed as given
};
class TCashReport
{
public:
    TCashReport(std::vector<CashRecord> rows, CashPrintOptions options);
    report::TReport &Report() { return report_; }

private:
    std::vector<CashRecord> rows_;
    CashPrintOptions options_;
    PrintLayout layout_;
    double monthIn_ = 0, monthOut_ = 0;
    report::TReport report_;
};
// The whole-number part of an amount text ("12,000" and "12000.7" give 12000).
double CashAmount(const QString &text);

// One appointment of the day.
struct DailyRecord
{
    QString STIME, TITLE;
};
class TDailyReport
{
public:
    TDailyReport(QString year, QString month, QString day, std::vector<DailyRecord> rows,
                 std::shared_ptr<QTextDocument> memo);
    report::TReport &Report() { return report_; }

private:
    QString date_;
    std::vector<DailyRecord> rows_;
    std::shared_ptr<QTextDocument> memo_;
    PrintLayout layout_;
    report::TReport report_;
};

// One row of the month table: the seven cells, Sunday first, and the row's tag (1000 or
// more: a row of day numbers).
struct MonthRow
{
    std::array<QString, 7> cells;
    int tag = 0;
};
struct MonthCellStyle
{
    QColor fill;
    QColor text;
    bool bold = false;
    int pointSize = 8;
    bool drawText = true; // an empty cell draws nothing
    bool operator==(const MonthCellStyle &) const = default;
};
MonthCellStyle MonthCellStyleFor(int weekday, int tag, const QString &text);
class TMonthReport
{
public:
    TMonthReport(QString year, QString month, std::vector<MonthRow> rows);
    report::TReport &Report() { return report_; }

private:
    std::vector<MonthRow> rows_;
    PrintLayout layout_;
    report::TReport report_;
};

// A contact's memo.
class TMemoReport
{
public:
    TMemoReport(QString name, QString office, std::shared_ptr<QTextDocument> memo);
    report::TReport &Report() { return report_; }

private:
    std::vector<std::shared_ptr<QTextDocument>> parts_;
    PrintLayout layout_;
    report::TReport report_;
};

// One row of the call log.
struct CallLogRecord
{
    QString SUBAL, TELNO, NAME, OFFICE, CSTIME, TIMES, DOC;
};
class TCallLogReport
{
public:
    // from, to: "yyyy-mm-dd hh:nn:ss" texts of the period.
    TCallLogReport(QString from, QString to, std::vector<CallLogRecord> rows);
    report::TReport &Report() { return report_; }

private:
    std::vector<CallLogRecord> rows_;
    PrintLayout layout_;
    report::TReport report_;
};

// One entry of the work log.
struct WorkLogRecord
{
    QString USERNAME, TITLE, WDATE;
    std::shared_ptr<QTextDocument> WORKDOC, NEXTDOC, CHKDOC;
};
class TWorkLogReport
{
public:
    explicit TWorkLogReport(std::vector<WorkLogRecord> rows);
    report::TReport &Report() { return report_; }

private:
    std::vector<WorkLogRecord> rows_;
    PrintLayout layout_;
    report::TReport report_;
};

using report::SplitParagraphs;
