// Sees from outside when a program's window shows something new: a rectangle of the window
// (X Y W H in the window's pixels) is read back from the X server every INTERVAL ms for
// SECONDS seconds, and each time its pixels differ from the last read a line
//   frame <ns> <hash>
// is printed (CLOCK_MONOTONIC, as ping_watch logs). A gesture's end is the first frame of the
// picture the window settles on. With --dump FILE the rectangle is read once and written as a
// binary PPM instead (to choose the rectangle).
//   shot_watch WINDOW X Y W H SECONDS [INTERVAL_MS] | shot_watch WINDOW X Y W H --dump FILE
// The X server hands back what is on the screen: the rectangle must not be covered.
#include <sys/select.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xwatch/XWatch.h"

using xwatch::MonotonicNs;

namespace {

struct Picture
{
    bool ok = false;
    uint64_t hash = 0;
};

// The rectangle's pixels; `dump` writes them as a PPM (32-bit BGRX, as Xvfb keeps them).
Picture Read(xcb_connection_t *c, xcb_window_t w, int x, int y, int width, int height, const char *dump)
{
    Picture p;
    xcb_get_image_reply_t *r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), uint16_t(width), uint16_t(height), ~0u),
        nullptr);
    if (!r)
        return p;
    const uint8_t *data = xcb_get_image_data(r);
    const int length = xcb_get_image_data_length(r);
    uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (int i = 0; i < length; ++i)
        h = (h ^ data[i]) * 1099511628211ULL;
    if (dump && length >= width * height * 4) {
        if (FILE *f = std::fopen(dump, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", width, height);
            for (int i = 0; i < width * height; ++i) {
                const uint8_t rgb[3] = {data[i * 4 + 2], data[i * 4 + 1], data[i * 4]};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
    std::free(r);
    p.ok = true;
    p.hash = h;
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: shot_watch WINDOW X Y W H SECONDS [INTERVAL_MS] | WINDOW X Y W H --dump FILE\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    xcb_window_t root = 0;
    xcb_connection_t *c = xwatch::ConnectDisplay("shot_watch", root);
    if (!c)
        return 1;
    if (std::strcmp(argv[6], "--dump") == 0) {
        const bool ok = argc >= 8 && Read(c, window, x, y, width, height, argv[7]).ok;
        xcb_disconnect(c);
        return ok ? 0 : 1;
    }
    const long long duration = static_cast<long long>(std::atof(argv[6]) * 1e9);
    const long long interval = (argc >= 8 ? std::atoi(argv[7]) : 10) * 1000000LL;
    const long long start = MonotonicNs();
    uint64_t last = 0;
    bool first = true;
    while (MonotonicNs() - start < duration) {
        const long long at = MonotonicNs();
        const Picture p = Read(c, window, x, y, width, height, nullptr);
        if (!p.ok)
            break; // the window is gone
        if (first || p.hash != last) {
            std::printf("frame %lld %016llx\n", at, static_cast<unsigned long long>(p.hash));
            std::fflush(stdout);
        }
        first = false;
        last = p.hash;
        const long long wait = at + interval - MonotonicNs();
        if (wait > 0) {
            timeval tv{static_cast<time_t>(wait / 1000000000LL), static_cast<suseconds_t>((wait % 1000000000LL) / 1000)};
            select(0, nullptr, nullptr, nullptr, &tv);
        }
    }
    std::printf("end %lld\n", MonotonicNs());
    xcb_disconnect(c);
    return 0;
}
