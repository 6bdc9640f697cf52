// Entry point of the main program.
#include "contacts/Unlistdata.h"
#include "core/app/Unstartup.h"
#include "core/platform/WorkerThreads.h"
#include "office/schedule/Undaily.h"
#include "office/Unofficetools.h"
#include "printing/Unprinting.h"
#include "messaging/Unsmsservice.h"
#include "telephony/Untelephony.h"

// Registers the program's parts first, then passes the command line to RunTarnwick, whose result
// goes through platform::LeaveWith; a registration must stand before that return to run at all.
int main(int argc, char *argv[])
{
    RegisterTelephonySubsystem();
    RegisterContactBook();
    RegisterSchedule();
    RegisterOfficeTools();
    RegisterPrintingSubsystem();
    RegisterMessagingSubsystem();
    return platform::LeaveWith(RunTarnwick(argc, argv));
}
