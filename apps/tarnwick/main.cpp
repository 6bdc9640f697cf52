// Entry point of the main program.
#include "contacts/Unlistdata.h"
#include "core/app/Unstartup.h"
#include "office/Undaily.h"
#include "printing/Unprinting.h"
#include "telephony/Unctilink.h"

int main(int argc, char *argv[])
{
    RegisterTelephonySubsystem();
    RegisterContactBook();
    RegisterSchedule();
    RegisterPrintingSubsystem();
    return RunTarnwick(argc, argv);
}
