#pragma once
// What the core and the contact book use of report printing; a stand-in answers until the
// subsystem registers itself.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QWidget;

// The 11 report titles of "prnsetup.ini".
struct PrintTitles
{
    std::array<QString, 11> titles;
};

// What the contact list hands its print: the listed rows in list order (column name in
// upper case to text) and the OIDs of the block-selected rows.
struct ContactPrintRows
{
    QList<QHash<QString, QString>> listed;
    QStringList selectedOids;
};

class PrintingService
{
public:
    virtual ~PrintingService() = default;
    virtual void LoadPrintTitles(PrintTitles &titles);
    // False for the stand-in: the print controls stay disabled.
    virtual bool Available() const { return false; }
    // The contact list's print button: the print-mode chooser, then the chosen report.
    virtual void PrintContactList(QWidget *parent, const ContactPrintRows &rows);
    virtual void OpenPrintSettings(QWidget *parent);
    virtual void OpenHonorifics(QWidget *parent);
};

PrintingService &Printing();
void RegisterPrinting(std::unique_ptr<PrintingService> service);
