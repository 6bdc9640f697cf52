#pragma once
// What the core and the contact book use of report printing; a stand-in answers until the
// subsystem registers itself.
#include "core/settings/Unsubsystemsettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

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
    // The detail sheet of one contact (column name in upper case to text), previewed.
    virtual void PrintContactDetail(QWidget *parent, const QHash<QString, QString> &row);
    virtual void OpenPrintSettings(QWidget *parent);
    virtual void OpenHonorifics(QWidget *parent);
};

PrintingService &Printing();
void RegisterPrinting(std::unique_ptr<PrintingService> service);
