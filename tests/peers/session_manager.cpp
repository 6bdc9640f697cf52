// A desktop session manager speaking XSMP (libSM's manager side over ICE), as the ones that
// end a desktop session do, for a program started with SESSION_MANAGER set to what this prints.
// It listens on the local transport only (no TCP), takes any client on this machine without a
// cookie, and acts as a session manager does:
//  - a client that registers gets a new id, then the initial save of its state (local, no
//    shutdown, no interaction) that managers send to a new client;
//  - told "save TYPE SHUTDOWN STYLE FAST" on its input (TYPE local|global|both, SHUTDOWN 0|1,
//    STYLE none|errors|any, FAST 0|1) it sends SaveYourself so to every client;
//  - an InteractRequest is granted at once when no other client interacts, else in turn;
//  - InteractDone with cancel during a shutdown cancels it: ShutdownCancelled to every client;
//  - once every client has sent SaveYourselfDone in a shutdown that nobody cancelled, Die to
//    every client;
//  - "cancel" on its input cancels the shutdown as another client would; "die" sends Die.
// Everything it receives and sends is one line on its output:
//   LISTENING <SESSION_MANAGER value>, REGISTERED <id>, SAVE <args> (sent), INTERACT REQUEST
//   <normal|error>, INTERACT GRANTED, INTERACT DONE cancel=<0|1>, SAVE DONE success=<0|1>,
//   PHASE2 REQUEST, PHASE2 GRANTED, SHUTDOWN CANCELLED (sent), DIE (sent), CLOSED (the client
//   closed its connection), LOST (its connection broke without a close).
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// Xtrans' switch for a transport not to listen, exported by libICE (session managers that
// serve only this machine call it before they listen).
extern "C" int _IceTransNoListen(const char *protocol);

namespace {

struct Client
{
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    bool registered = false;
    bool saving = false;      // a SaveYourself is out, its SaveYourselfDone not yet in
    bool wantsPhase2 = false; // asked for the second phase of this save
};

std::vector<Client *> clients;
std::vector<IceConn> connections; // every open ICE connection, registered or not
std::deque<Client *> interactQueue;
Client *interacting = nullptr;
bool shutdownInProgress = false;
bool phase2Sent = false;

void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

void ForgetClient(Client *client)
{
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
    interactQueue.erase(std::remove(interactQueue.begin(), interactQueue.end(), client), interactQueue.end());
    if (interacting == client)
        interacting = nullptr;
    delete client;
}

void GrantNext()
{
    if (interacting || interactQueue.empty())
        return;
    interacting = interactQueue.front();
    interactQueue.pop_front();
    SmsInteract(interacting->sms);
    Say("INTERACT GRANTED");
}

void CancelShutdown()
{
    shutdownInProgress = false;
    interactQueue.clear();
    interacting = nullptr;
    for (Client *c : clients) {
        c->wantsPhase2 = false;
        SmsShutdownCancelled(c->sms);
    }
    Say("SHUTDOWN CANCELLED");
}

void SendDie()
{
    for (Client *c : clients)
        SmsDie(c->sms);
    Say("DIE");
}

// After each SaveYourselfDone: the second phase once every client is through the first, and
// the end of a shutdown once every client is through.
void CheckSaveDone()
{
    bool anySaving = false;
    bool anyWaitingPhase2 = false;
    for (Client *c : clients) {
        anySaving = anySaving || (c->saving && !c->wantsPhase2);
        anyWaitingPhase2 = anyWaitingPhase2 || c->wantsPhase2;
    }
    if (anySaving)
        return;
    if (anyWaitingPhase2 && !phase2Sent) {
        phase2Sent = true;
        for (Client *c : clients) {
            if (c->wantsPhase2) {
                c->wantsPhase2 = false;
                SmsSaveYourselfPhase2(c->sms);
            }
        }
        Say("PHASE2 GRANTED");
        return;
    }
    if (anyWaitingPhase2)
        return;
    for (Client *c : clients) {
        if (c->saving)
            return;
    }
    if (shutdownInProgress) {
        shutdownInProgress = false;
        SendDie();
    }
}

Status RegisterClient(SmsConn sms, SmPointer data, char *previousId)
{
    auto *client = static_cast<Client *>(data);
    char *id = previousId ? previousId : SmsGenerateClientID(sms);
    if (!id) {
        std::free(previousId);
        return 0;
    }
    SmsRegisterClientReply(sms, id);
    client->registered = true;
    Say("REGISTERED %s", id);
    std::free(id);
    // The initial save a manager asks of a client new to it: its state, no shutdown, no one asked.
    if (!previousId) {
        client->saving = true;
        SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
        Say("SAVE local 0 none 0");
    }
    return 1;
}

void InteractRequest(SmsConn, SmPointer data, int dialogType)
{
    auto *client = static_cast<Client *>(data);
    Say("INTERACT REQUEST %s", dialogType == SmDialogError ? "error" : "normal");
    interactQueue.push_back(client);
    GrantNext();
}

void InteractDone(SmsConn, SmPointer data, Bool cancelShutdown)
{
    auto *client = static_cast<Client *>(data);
    Say("INTERACT DONE cancel=%d", cancelShutdown ? 1 : 0);
    if (interacting == client)
        interacting = nullptr;
    if (cancelShutdown && shutdownInProgress) {
        CancelShutdown();
        return;
    }
    GrantNext();
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
    Say("SAVE REQUEST");
}

void SaveYourselfPhase2Request(SmsConn, SmPointer data)
{
    auto *client = static_cast<Client *>(data);
    Say("PHASE2 REQUEST");
    client->wantsPhase2 = true;
    CheckSaveDone();
}

void SaveYourselfDone(SmsConn, SmPointer data, Bool success)
{
    auto *client = static_cast<Client *>(data);
    Say("SAVE DONE success=%d", success ? 1 : 0);
    client->saving = false;
    client->wantsPhase2 = false;
    if (interacting == client)
        interacting = nullptr;
    CheckSaveDone();
    GrantNext();
}

void CloseConnection(SmsConn sms, SmPointer data, int count, char **reasons)
{
    auto *client = static_cast<Client *>(data);
    IceConn ice = SmsGetIceConnection(sms);
    SmFreeReasons(count, reasons);
    SmsCleanUp(sms);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    ForgetClient(client);
    Say("CLOSED");
    CheckSaveDone();
}

void SetProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

Status NewClient(SmsConn sms, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    auto *client = new Client;
    client->sms = sms;
    client->ice = SmsGetIceConnection(sms);
    clients.push_back(client);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {RegisterClient, client};
    callbacks->interact_request = {InteractRequest, client};
    callbacks->interact_done = {InteractDone, client};
    callbacks->save_yourself_request = {SaveYourselfRequest, client};
    callbacks->save_yourself_phase2_request = {SaveYourselfPhase2Request, client};
    callbacks->save_yourself_done = {SaveYourselfDone, client};
    callbacks->close_connection = {CloseConnection, client};
    callbacks->set_properties = {SetProperties, client};
    callbacks->delete_properties = {DeleteProperties, client};
    callbacks->get_properties = {GetProperties, client};
    return 1;
}

// Any client on this machine: the listener is on the local transport only.
Bool AnyLocalHost(char *)
{
    return True;
}

void WatchConnection(IceConn ice, IcePointer, Bool opening, IcePointer *)
{
    if (opening)
        connections.push_back(ice);
    else
        connections.erase(std::remove(connections.begin(), connections.end(), ice), connections.end());
}

// A broken connection is told by IceProcessMessages; the default handler would end the manager.
void IgnoreIoError(IceConn) {}

void SaveAll(const std::string &line)
{
    char type[16] = {}, style[16] = {};
    int shutdown = 0, fast = 0;
    if (std::sscanf(line.c_str(), "save %15s %d %15s %d", type, &shutdown, style, &fast) != 4) {
        Say("BAD COMMAND %s", line.c_str());
        return;
    }
    const int saveType = !std::strcmp(type, "local") ? SmSaveLocal : !std::strcmp(type, "global") ? SmSaveGlobal : SmSaveBoth;
    const int interact = !std::strcmp(style, "any")      ? SmInteractStyleAny
                         : !std::strcmp(style, "errors") ? SmInteractStyleErrors
                                                         : SmInteractStyleNone;
    shutdownInProgress = shutdown != 0;
    phase2Sent = false;
    for (Client *c : clients) {
        if (!c->registered)
            continue;
        c->saving = true;
        SmsSaveYourself(c->sms, saveType, shutdown ? True : False, interact, fast ? True : False);
    }
    Say("SAVE %s %d %s %d", type, shutdown, style, fast);
}

} // namespace

int main()
{
    _IceTransNoListen("tcp");
    IceSetIOErrorHandler(IgnoreIoError);
    char error[256] = {};
    if (!SmsInitialize("tarnwick-tests", "1.0", NewClient, nullptr, AnyLocalHost, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], AnyLocalHost);
    IceAddConnectionWatch(WatchConnection, nullptr);
    char *ids = IceComposeNetworkIdList(count, listeners);
    Say("LISTENING %s", ids);
    std::free(ids);

    std::string typed;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({0, POLLIN, 0});
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        const std::vector<IceConn> open = connections;
        for (IceConn ice : open)
            fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0)
                break; // the test is gone
            typed.append(buffer, n);
            for (size_t end; (end = typed.find('\n')) != std::string::npos;) {
                const std::string line = typed.substr(0, end);
                typed.erase(0, end + 1);
                if (line.rfind("save", 0) == 0)
                    SaveAll(line);
                else if (line == "cancel")
                    CancelShutdown();
                else if (line == "die")
                    SendDie();
                else if (!line.empty())
                    Say("BAD COMMAND %s", line.c_str());
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!(fds[1 + i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[i], &status);
            if (!ice || status != IceAcceptSuccess)
                continue;
            // The connection's setup runs through the message loop below.
        }
        for (size_t i = 0; i < open.size(); ++i) {
            if (!(fds[1 + count + i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            IceConn ice = open[i];
            if (std::find(connections.begin(), connections.end(), ice) == connections.end())
                continue; // closed meanwhile
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
                for (Client *c : clients) {
                    if (c->ice == ice) {
                        SmsCleanUp(c->sms);
                        ForgetClient(c);
                        Say("LOST");
                        break;
                    }
                }
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
                CheckSaveDone();
            }
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
