/*
 * Registers a factory that builds a new cash-book window per call, then lets the work log and cash
 * page register themselves.
 */
#include "office/Unofficetools.h"

#include "core/shell/Unlistwindow.h"
#include "office/cash/Uncash.h"
#include "office/cash/Uncashpage.h"
#include "office/worklog/Undailydoc.h"

void RegisterOfficeTools()
{
    RegisterListWindow(listwindow::kCashBook, [](QWidget *pnView) -> QWidget * {
        auto *window = new TfrmCash(pnView);
        // The window frees itself on closing, so no pointer to it may outlive that.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    RegisterWorkLog();
    RegisterCashPage();
}
