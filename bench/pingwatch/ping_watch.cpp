// Measures from outside how long a program's window leaves the X server unanswered: once a
// top-level window titled TITLE is mapped, it is sent _NET_WM_PING every INTERVAL ms (as a
// window manager does) for SECONDS seconds; a client that runs its event loop answers each
// ping at once by sending it back to the root window. Prints one line per ping
// ("ping <sent ns> <answered ns>") when --all is given, and at the end
//   longest <ms>   the longest wait for an answer (a stall of the window's thread)
//   longest_at <s> when that ping was sent, in seconds after the window was mapped
//   over100 <n>    pings whose answer took more than 100 ms
//   pings <n> answered <n>
//   ping_watch TITLE SECONDS [INTERVAL_MS] [--all]
// Times are CLOCK_MONOTONIC at the moment the event reached or left this client. Only a window
// at least PING_WATCH_MIN_WIDTH pixels wide (600 unless set) is watched.
//
// A client answers a ping by sending it to the root window with the SubstructureRedirect mask
// among others, and the X server hands such an event only to the client that holds
// SubstructureRedirect on the root: the window manager. Merely selecting SubstructureNotify
// there sees no answer at all. So the watcher is the display's window manager (run it on an
// X server without one): it takes SubstructureRedirect and grants every map and configure
// request as asked, the way a plain manager without frames would.
#include <sys/select.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "xwatch/XWatch.h"

using xwatch::Atom;
using xwatch::MonotonicNs;
using xwatch::Title;
using xwatch::Width;

namespace {

// Grants what a client asks of its top-level window while the watcher holds the redirect;
// true when the event was such a request.
bool Grant(xcb_connection_t *c, const xcb_generic_event_t *e)
{
    switch (e->response_type & 0x7f) {
    case XCB_MAP_REQUEST:
        xcb_map_window(c, reinterpret_cast<const xcb_map_request_event_t *>(e)->window);
        break;
    case XCB_CONFIGURE_REQUEST: {
        const auto *r = reinterpret_cast<const xcb_configure_request_event_t *>(e);
        // Values go in the order of their mask bits.
        uint32_t values[7];
        int n = 0;
        const uint16_t m = r->value_mask;
        if (m & XCB_CONFIG_WINDOW_X)
            values[n++] = static_cast<uint32_t>(static_cast<int32_t>(r->x));
        if (m & XCB_CONFIG_WINDOW_Y)
            values[n++] = static_cast<uint32_t>(static_cast<int32_t>(r->y));
        if (m & XCB_CONFIG_WINDOW_WIDTH)
            values[n++] = r->width;
        if (m & XCB_CONFIG_WINDOW_HEIGHT)
            values[n++] = r->height;
        if (m & XCB_CONFIG_WINDOW_BORDER_WIDTH)
            values[n++] = r->border_width;
        if (m & XCB_CONFIG_WINDOW_SIBLING)
            values[n++] = r->sibling;
        if (m & XCB_CONFIG_WINDOW_STACK_MODE)
            values[n++] = r->stack_mode;
        xcb_configure_window(c, r->window, m, values);
        break;
    }
    case XCB_CIRCULATE_REQUEST: {
        const auto *r = reinterpret_cast<const xcb_circulate_request_event_t *>(e);
        xcb_circulate_window(c, r->place == XCB_PLACE_ON_TOP ? XCB_CIRCULATE_RAISE_LOWEST : XCB_CIRCULATE_LOWER_HIGHEST,
                             r->window);
        break;
    }
    default:
        return false;
    }
    xcb_flush(c);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ping_watch TITLE SECONDS [INTERVAL_MS] [--all]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const long long duration = static_cast<long long>(std::atof(argv[2]) * 1e9);
    const long long interval = (argc >= 4 && argv[3][0] != '-' ? std::atoi(argv[3]) : 20) * 1000000LL;
    const bool all = argc >= 4 && std::strcmp(argv[argc - 1], "--all") == 0;
    // A program's splash may carry the main window's title; it is smaller.
    const char *minWidthText = std::getenv("PING_WATCH_MIN_WIDTH");
    const int minWidth = minWidthText ? std::atoi(minWidthText) : 600;
    xcb_window_t root = 0;
    xcb_connection_t *c = xwatch::ConnectDisplay("ping_watch", root);
    if (!c)
        return 1;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    if (xcb_generic_error_t *error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        std::fprintf(stderr, "ping_watch: another window manager runs on this display; the answers go to it\n");
        return 1;
    }
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(c, "_NET_WM_PING");
    std::printf("ready\n");
    std::fflush(stdout);

    xcb_window_t target = 0;
    while (!target) {
        xcb_generic_event_t *e = xcb_wait_for_event(c);
        if (!e)
            return 1;
        if (!Grant(c, e) && (e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
            if (Title(c, w, netName, utf8) == wanted && Width(c, w) >= minWidth)
                target = w;
        }
        std::free(e);
    }
    std::printf("mapped %lld %u\n", MonotonicNs(), target);
    std::fflush(stdout);

    std::map<uint32_t, long long> sent; // serial -> time sent
    long long longest = 0, longestSent = 0;
    int over100 = 0, pings = 0, answered = 0;
    const long long start = MonotonicNs();
    long long next = start;
    uint32_t serial = 1;
    const int fd = xcb_get_file_descriptor(c);
    while (MonotonicNs() - start < duration) {
        const long long now = MonotonicNs();
        if (now >= next) {
            xcb_client_message_event_t m{};
            m.response_type = XCB_CLIENT_MESSAGE;
            m.format = 32;
            m.window = target;
            m.type = protocols;
            m.data.data32[0] = ping;
            // The timestamp field comes back unchanged, so it carries the ping's number.
            m.data.data32[1] = serial;
            m.data.data32[2] = target;
            xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&m));
            xcb_flush(c);
            sent[serial++] = MonotonicNs();
            ++pings;
            next += interval;
        }
        // Wait for an answer until the next ping is due.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        const long long wait = std::max(0LL, next - MonotonicNs());
        timeval tv{static_cast<time_t>(wait / 1000000000LL), static_cast<suseconds_t>((wait % 1000000000LL) / 1000)};
        select(fd + 1, &set, nullptr, nullptr, &tv);
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            const long long at = MonotonicNs();
            if (!Grant(c, e) && (e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                if (m->type == protocols && m->data.data32[0] == ping) {
                    const auto found = sent.find(m->data.data32[1]);
                    if (found != sent.end()) {
                        const long long took = at - found->second;
                        if (took > longest) {
                            longest = took;
                            longestSent = found->second;
                        }
                        over100 += took > 100000000LL;
                        ++answered;
                        if (all) {
                            // Read while the watch goes on (a measurement that lines the pings
                            // up with its gestures).
                            std::printf("ping %lld %lld\n", found->second, at);
                            std::fflush(stdout);
                        }
                        sent.erase(found);
                    }
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            break;
    }
    // A ping still unanswered at the end counts with its wait so far.
    const long long end = MonotonicNs();
    for (const auto &[s, at] : sent) {
        if (end - at > longest) {
            longest = end - at;
            longestSent = at;
        }
        over100 += end - at > 100000000LL;
    }
    std::printf("longest %.1f\nlongest_at %.2f\nover100 %d\npings %d answered %d\n", longest / 1e6, (longestSent - start) / 1e9, over100, pings, answered);
    xcb_disconnect(c);
    return 0;
}
