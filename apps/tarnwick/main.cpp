// Entry point of the main program.
#include "core/Unstartup.h"

int main(int argc, char *argv[])
{
    return RunTarnwick(argc, argv);
}
