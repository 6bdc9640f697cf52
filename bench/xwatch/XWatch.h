#pragma once
// What the bare X clients of the outside measurements share: the clock they log, atoms, a
// window's title and width. Header-only: each client is one program of its own.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace xwatch {

inline long long MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// The window's UTF-8 title (_NET_WM_NAME, which Qt sets), or WM_NAME when it has none.
inline std::string Title(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8)
{
    for (const auto &[property, type] : {std::pair{netName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
        if (!r)
            continue;
        const int length = xcb_get_property_value_length(r);
        std::string text(static_cast<const char *>(xcb_get_property_value(r)), length);
        std::free(r);
        if (length > 0)
            return text;
    }
    return {};
}

inline int Width(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const int width = g ? g->width : 0;
    std::free(g);
    return width;
}

// The default display and its root window; null, with a line on stderr naming `who`, when
// the X server cannot be reached.
inline xcb_connection_t *ConnectDisplay(const char *who, xcb_window_t &root)
{
    int screenNo = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNo);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: cannot reach the X server\n", who);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    root = it.data->root;
    return c;
}

} // namespace xwatch

