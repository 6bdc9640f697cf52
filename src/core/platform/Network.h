#pragma once
// Whether the machine is connected to a network beyond itself, the question asked before
// the update server is tried.

namespace platform {

// True when an interface other than loopback is up, running and has an address.
bool IsNetworkUp();

} // namespace platform
