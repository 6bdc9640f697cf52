#pragma once
// What the core and the contact book use of report printing; a stand-in answers until the
// subsystem registers itself.
#include <QString>

#include <array>
#include <memory>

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
};

PrintingService &Printing();
void RegisterPrinting(std::unique_ptr<PrintingService> service);
