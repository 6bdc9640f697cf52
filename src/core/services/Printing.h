#pragma once
// What the core and the contact book use of report printing; a stand-in answers until the
// subsystem registers itself.
#include <QString>

#include <array>
#include <memory>

class QTextDocument;
class QWidget;

// The 11 report titles of "prnsetup.ini".
struct PrintTitles
{
    std::array<QString, 11> titles;
};

class PrintingService
{
public:
    virtual ~PrintingService() = default;
    virtual void LoadPrintTitles(PrintTitles &titles);
    // A rich-text print-out (memos, the schedule's day and month) with its preview; false
    // while no printing engine has registered, so callers keep their print controls disabled.
    virtual bool CanPrintDocument() const { return false; }
    virtual void PrintDocument(const QString &title, const QTextDocument &document, QWidget *parent);
};

PrintingService &Printing();
void RegisterPrinting(std::unique_ptr<PrintingService> service);
