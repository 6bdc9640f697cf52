// Entry point of the main program.
#include "contacts/Unlistdata.h"
#include "core/app/Unstartup.h"
#include "printing/Unprinting.h"
#include "telephony/Unctilink.h"

int main(int argc, char *argv[])
{
    RegisterTelephonySubsystem();
    RegisterContactBook();
    RegisterPrintingSubsystem();
    return RunTarnwick(argc, argv);
}
