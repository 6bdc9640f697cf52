// Watches an X server from outside the program under test: every top-level window titled
// TITLE that is mapped is reported with the CLOCK_MONOTONIC time at which the server's
// MapNotify reached this client. The root window's SubstructureNotify is selected, so every
// child of the root (no window manager runs under Xvfb) is seen whichever program maps it.
//   map_watch TITLE                  one line "map <monotonic ns> <window id> <height>" per
//                                    map, after a first line "ready" once the selection holds
//   map_watch --grab TITLE FILE [MS] [--screen]
//                                    waits for the first such map, lets the program paint
//                                    for MS ms (default 800), saves the window (with
//                                    --screen the whole screen) as a PNG
//   map_watch --start MINWIDTH TITLE -- PROGRAM [ARGS...]
//                                    starts PROGRAM (its output to /dev/null) once the
//                                    selection holds, prints "pid <pid>", then, once a window
//                                    so titled and at least MINWIDTH wide is mapped,
//                                    "mapped <ms>": the time from just before the fork to
//                                    the map; leaves the program running. "exited" when the
//                                    program ends first.
// The time is taken before the title is asked for: the round trip is not counted.
#include <QImage>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <chrono>

#include <fcntl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xwatch/XWatch.h"

using xwatch::Atom;
using xwatch::MonotonicNs;
using xwatch::Title;
using xwatch::Width;

namespace {

int Height(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const int height = g ? g->height : 0;
    std::free(g);
    return height;
}

// The display, with every map under the root reported to this client, and the atoms a
// window's title is read with.
struct Watch
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netName = 0;
    xcb_atom_t utf8 = 0;
};

Watch OpenWatch()
{
    Watch w;
    w.c = xwatch::ConnectDisplay("map_watch", w.root);
    if (!w.c)
        return w;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(w.c, xcb_change_window_attributes_checked(w.c, w.root, XCB_CW_EVENT_MASK, &mask));
    w.netName = Atom(w.c, "_NET_WM_NAME");
    w.utf8 = Atom(w.c, "UTF8_STRING");
    return w;
}

bool Grab(xcb_connection_t *c, xcb_window_t w, const char *file)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return false;
    const int width = g->width, height = g->height, depth = g->depth;
    std::free(g);
    xcb_get_image_reply_t *img = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr);
    if (!img)
        return false;
    const uint8_t *data = xcb_get_image_data(img);
    const int length = xcb_get_image_data_length(img);
    bool saved = false;
    if ((depth == 24 || depth == 32) && length >= width * height * 4) {
        // 32 bits a pixel, blue first: the byte order of an X server on this machine.
        const QImage image(data, width, height, width * 4, QImage::Format_RGB32);
        saved = image.copy().save(QString::fromLocal8Bit(file), "PNG");
    } else {
        std::fprintf(stderr, "map_watch: depth %d, %d bytes: not a 32-bit picture\n", depth, length);
    }
    std::free(img);
    return saved;
}

// The launch mode: the program is started by this client, so the start time and the map
// time are read from one clock with no shell or poll in between.
int StartAndWatch(int minWidth, const std::string &wanted, char **program)
{
    const Watch watch = OpenWatch();
    if (!watch.c)
        return 1;
    xcb_connection_t *c = watch.c;
    std::fflush(stdout);
    const long long start = MonotonicNs();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(xcb_get_file_descriptor(c));
        execvp(program[0], program);
        _exit(127);
    }
    std::printf("pid %d\n", int(pid));
    std::fflush(stdout);
    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            const long long now = MonotonicNs();
            const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t w = map ? reinterpret_cast<xcb_map_notify_event_t *>(e)->window : 0;
            std::free(e);
            if (map && Title(c, w, watch.netName, watch.utf8) == wanted && Width(c, w) >= minWidth) {
                std::printf("mapped %.1f\n", double(now - start) / 1e6);
                xcb_disconnect(c);
                return 0;
            }
        }
        if (xcb_connection_has_error(c))
            return 1;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::printf("exited\n");
            return 1;
        }
        // Woken by the server's next event, or every 50 ms to see whether the program ended.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 50000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "--start") == 0 && std::strcmp(argv[4], "--") == 0)
        return StartAndWatch(std::atoi(argv[2]), argv[3], argv + 5);
    const bool grab = argc >= 4 && std::strcmp(argv[1], "--grab") == 0;
    if (!grab && argc != 2) {
        std::fprintf(stderr, "usage: map_watch TITLE | map_watch --grab TITLE FILE [MS] [--screen]\n"
                             "       map_watch --start MINWIDTH TITLE -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string wanted = grab ? argv[2] : argv[1];
    const Watch watch = OpenWatch();
    if (!watch.c)
        return 1;
    xcb_connection_t *c = watch.c;
    if (!grab) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    while (xcb_generic_event_t *e = xcb_wait_for_event(c)) {
        const long long now = MonotonicNs();
        const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t w = map ? reinterpret_cast<xcb_map_notify_event_t *>(e)->window : 0;
        std::free(e);
        if (!map || Title(c, w, watch.netName, watch.utf8) != wanted)
            continue;
        if (!grab) {
            std::printf("map %lld %u %d\n", now, w, Height(c, w));
            std::fflush(stdout);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(argc >= 5 ? std::atoi(argv[4]) : 800));
        const bool screen = argc >= 6 && std::strcmp(argv[5], "--screen") == 0;
        const bool ok = Grab(c, screen ? watch.root : w, argv[3]);
        xcb_disconnect(c);
        return ok ? 0 : 1;
    }
    return 1;
}
