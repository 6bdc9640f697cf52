/*
 * Keeps one shared set of window slots per data module, created on first request and found again
 * by object name, and passes customer calls to the list window, dropping them when none is open.
 */
#include "core/services/OpenWindows.h"

#include "core/data/Undm.h"

namespace {
const QString kSlotsName = QStringLiteral("TOpenWindows");
}

TOpenWindows::TOpenWindows(QObject *parent) : QObject(parent)
{
    setObjectName(kSlotsName);
}

void TOpenWindows::ShowCustomerInList(CustomerSummary summary)
{
    if (frmListdata)
        frmListdata->ShowCustomer(summary);
}

void TOpenWindows::NewCustomerFromCall(::CurrentCallRecord call, CustomerSummary summary)
{
    if (frmListdata)
        frmListdata->NewCustomerFromCall(call, summary);
}

TOpenWindows *Forms()
{
    // A child of the data module, so the slots go with it; the last one found answers at once.
    static QPointer<TOpenWindows> last;
    // The parent test rejects slots left from an earlier data module; the last test stops a null
    // parent matching a null Dm.
    if (last && last->parent() == Dm && Dm)
        return last;
    if (!Dm) {
        // Not stored in last, so slots filled here don't carry over once Dm exists.
        static TOpenWindows alone;
        return &alone;
    }
    for (QObject *child : Dm->children()) {
        if (child->objectName() == kSlotsName) {
            if (auto *found = dynamic_cast<TOpenWindows *>(child)) {
                last = found;
                return found;
            }
        }
    }
    last = new TOpenWindows(Dm);
    return last;
}
