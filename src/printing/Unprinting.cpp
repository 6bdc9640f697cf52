/*
 * Offers the printing dialogs and reports to the rest of the program as a PrintingService. Each
 * print gathers a new PrintContext from Dm; a contact list then goes through the mode chooser,
 * while a single contact goes straight to the detail sheet.
 */
#include "printing/Unprinting.h"

#include "printing/Prnmode.h"
#include "printing/Unjonching.h"
#include "printing/Unprncfg.h"

#include "core/data/Undm.h"
#include "core/settings/Unpathfunction.h"

#include <QSqlQuery>

namespace {
// The family rows of a contact, read when its detail sheet prints.
ContactRows FamilyOf(const QString &oid)
{
    ContactRows rows;
    // A missing Dm and a failed query both give an empty list, not an error.
    if (!Dm)
        return rows;
    QSqlQuery q(Dm->fdbAddr);
    q.prepare(QStringLiteral("SELECT CONCERN, NAME, EXT1, JUMINNO, BIRTHDAY, BIRTHCHK FROM FAMILY WHERE ADDROID = ?"));
    q.addBindValue(oid);
    if (!q.exec())
        return rows;
    while (q.next()) {
        ContactRow r;
        // Values are read by position, so this order must match the SELECT: index 3, for instance,
        // is JUMINNO in both.
        const char *columns[] = {"CONCERN", "NAME", "EXT1", "JUMINNO", "BIRTHDAY", "BIRTHCHK"};
        for (int i = 0; i < 6; ++i)
            r.Set(columns[i], q.value(i).toString());
        rows.push_back(r);
    }
    return rows;
}

// The titles, the user's captions and the photo folder of a contact print.
PrintContext ContactPrintContext()
{
    PrintContext context;
    // Without Dm the titles are loaded directly, and the user settings and photo folder keep their
    // initial values.
    if (Dm) {
        context.titles = Dm->PrintTitles;
        context.user = Dm->UserSettings;
        context.photoFolder = GetExeRelativePath(Dm->DatabasePathSettings.photo_path);
    } else {
        ::LoadPrintTitles(context.titles);
    }
    context.family = FamilyOf;
    return context;
}

class TPrintingSubsystem : public PrintingService
{
public:
    void LoadPrintTitles(PrintTitles &titles) override { ::LoadPrintTitles(titles); }
    bool Available() const override { return true; }

    void PrintContactList(QWidget *parent, const ContactPrintRows &rows) override
    {
        ContactPrintSource source;
        source.selectedOids = rows.selectedOids;
        source.listed.reserve(size_t(rows.listed.size()));
        for (const auto &fields : rows.listed)
            source.listed.push_back(ContactRow{fields});
        const PrintContext context = ContactPrintContext();
        // Three arguments select the private static overload below, which forwards to the free
        // function that the member name hides.
        PrintContactList(parent, source, context);
        // The chooser renames and saves a copy; without this reload the next print would start
        // from the old titles.
        if (Dm)
            ::LoadPrintTitles(Dm->PrintTitles); // the chooser may have renamed a mode
    }

    void PrintContactDetail(QWidget *parent, const QHash<QString, QString> &row) override
    {
        const PrintContext context = ContactPrintContext();
        ContactRows rows;
        rows.push_back(ContactRow{row});
        constexpr int kDetailSheet = 10;
        if (std::unique_ptr<ModeReport> r = MakeModeReport(kDetailSheet, rows, context))
            r->Report().Preview(parent);
    }

    void OpenPrintSettings(QWidget *parent) override
    {
        TfrmPrnCfg dialog(parent);
        dialog.exec();
    }

    void OpenHonorifics(QWidget *parent) override
    {
        // The dialog's constructor dereferences Dm.
        if (!Dm)
            return;
        TfrmJonching dialog(parent);
        dialog.exec();
    }

private:
    static void PrintContactList(QWidget *parent, const ContactPrintSource &source, const PrintContext &context)
    {
        ::PrintContactList(parent, source, context);
    }
};
} // namespace

void RegisterPrintingSubsystem()
{
    RegisterPrinting(std::make_unique<TPrintingSubsystem>());
}
