// Entry point of the main program.
#include "contacts/Unlistdata.h"
#include "core/app/Unstartup.h"
#include "office/Undaily.h"
#include "printing/Unprinting.h"
#include "messaging/Unsmsservice.h"
#include "telephony/Unctilink.h"

int main(int argc, char *argv[])
{
    RegisterTelephonySubsystem();
    RegisterContactBook();
    RegisterSchedule();
    RegisterPrintingSubsystem();
    RegisterMessagingSubsystem();
    return RunTarnwick(argc, argv);
}
