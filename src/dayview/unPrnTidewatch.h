#pragma once
// The day view's print-out: the searched day's anniversaries, appointments and memo on one
// A4 report with fixed 15 mm margins. The opener fills the public fields with what the
// window shows and previews `qrDoc` (or writes it to a PDF file).
//
// The three sections follow each other once, in this order, whatever any of them holds: an
// empty list still prints its heading, so a day without anniversaries still shows its
// appointments and memo, and many contacts never repeat the other sections.
#include "dayview/Undayview.h"
#include "printing/Unreport.h"

#include <memory>
#include <vector>

class QTextDocument;

class TfrmPrnTidewatch
{
public:
    TfrmPrnTidewatch();

    // The caption of the page header ("검색일: ..." as the opener sets it).
    QString qlabTitle;
    // The day and its lunar day the dates are compared against ("yyyy-mm-dd"; empty: none).
    QString SearchDay;
    QString LunarDay;

    std::vector<DayContact> Contacts;
    std::vector<DayAppointment> Appointments;
    std::shared_ptr<QTextDocument> Memo; // may be null
    // Printed above the memo when the window shows only the beginning of a large memo.
    QString MemoNotice;

    report::TReport qrDoc;

private:
    // Emits the bands of one row of the report (see the row plan in the source).
    void EmitRow(int row, double width, std::vector<report::Band> &out) const;

    std::vector<std::shared_ptr<QTextDocument>> memoParts_;
};
