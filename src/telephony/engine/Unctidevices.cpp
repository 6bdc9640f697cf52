/*
 * Keeps one program-wide devices pointer, never deleted here; each registration replaces the last.
 */
#include "telephony/engine/Unctidevices.h"

namespace {
CtiDevices *g_devices = nullptr;
}

CtiDevices *RunningDevices()
{
    return g_devices;
}

void SetRunningDevices(CtiDevices *devices)
{
    g_devices = devices;
}
