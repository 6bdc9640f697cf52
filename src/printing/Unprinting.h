#pragma once
// Report printing: how the rest of the system prints.
//
// Every print-out is a report of the band engine (printing/Unreport.h) that is previewed
// (QPrintPreviewDialog; printing from the preview runs the report again) or written to PDF:
//
//   - The contact list hands its rows to Printing().PrintContactList (core service): the
//     print-mode chooser, then the chosen mode's report over the rows of the chosen scope.
//     Directly: MakeModeReport(mode, RowsForScope(source, scope), context)
//     (printing/Prnmode.h).
//   - Other windows build the report of their records (printing/Unprnother.h) and preview it:
//       TCashReport(std::vector<CashRecord>, CashPrintOptions)      cash book
//       TDailyReport(year, month, day, std::vector<DailyRecord>, memo document)  schedule day
//       TMonthReport(year, month, std::vector<MonthRow>)            schedule month
//       TMemoReport(name, office, memo document)                    a contact's memo
//       TCallLogReport(from, to, std::vector<CallLogRecord>)        call log
//       TWorkLogReport(std::vector<WorkLogRecord>)                  work log
//     e.g.  TCashReport r(rows, options); r.Report().Preview(this);
//     Rich text is handed over as QTextDocument; stored contact texts (RTF, HTML, plain)
//     become documents through StoredRichText, which uses the reader that the rich-text
//     codec registers with SetRichTextReader (printing/Unprncards.h).
//   - prnsetup.ini: LoadPrintLayout / SavePrintLayout, LoadPrintTitles / SavePrintTitles,
//     LoadSenderLabel / SaveSenderLabel (printing/Unprnsetup.h).
//   - Dialogs: TfrmPrnCfg (print settings, printing/Unprncfg.h), TfrmJonching (honorifics,
//     printing/Unjonching.h), TfrmPrnmode and TfrmPrnmode_mylabel (printing/Prnmode.h).
#include "core/services/Printing.h"

// Registers the printing subsystem as the core's printing service.
void RegisterPrintingSubsystem();
