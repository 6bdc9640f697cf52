// Closes a program's window the way a window manager does when the user clicks its close
// button: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent by another X client to
// the program's top-level window. The window is found by the program's process id
// (_NET_WM_PID) and a part of its title, among the mapped top-level windows that take the
// protocol; it must be exactly one.
//   wm_close PID TITLE_PART [WAIT_MS]
// Prints "SENT <window> <title>" and exits 0; "NO WINDOW" (exit 1) when none matched within
// WAIT_MS (2000 unless given), "AMBIGUOUS <n>" (exit 2) when more than one did; "WINDOWS" and one
// line per top-level window of the program on stderr when it found none, to tell why.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

namespace {

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

std::vector<uint32_t> Cardinals(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return values;
}

std::string Title(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8)
{
    for (const auto &[property, type] : {std::pair{netName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
        if (!r)
            continue;
        std::string text(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        if (!text.empty())
            return text;
    }
    return {};
}

bool Viewable(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
    std::free(a);
    return viewable;
}

long long NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: wm_close PID TITLE_PART [WAIT_MS]\n");
        return 3;
    }
    const uint32_t pid = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const std::string part = argv[2];
    const long long waitMs = argc > 3 ? std::atoll(argv[3]) : 2000;

    int screenNo = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNo);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "wm_close: cannot reach the X server\n");
        return 3;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_atom_t wmProtocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t wmDelete = Atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t netPid = Atom(c, "_NET_WM_PID");
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");

    const long long until = NowMs() + waitMs;
    std::vector<std::pair<xcb_window_t, std::string>> found;
    std::vector<std::string> seen;
    for (;;) {
        found.clear();
        seen.clear();
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        const int n = tree ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t *children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; i < n; ++i) {
            const xcb_window_t w = children[i];
            const std::vector<uint32_t> pids = Cardinals(c, w, netPid, XCB_ATOM_CARDINAL);
            if (pids.empty() || pids.front() != pid)
                continue;
            const std::string title = Title(c, w, netName, utf8);
            const bool viewable = Viewable(c, w);
            const std::vector<uint32_t> protocols = Cardinals(c, w, wmProtocols, XCB_ATOM_ATOM);
            bool deletes = false;
            for (uint32_t p : protocols)
                deletes = deletes || p == wmDelete;
            seen.push_back(std::to_string(w) + " '" + title + "'" + (viewable ? " viewable" : " unmapped") +
                           (deletes ? " WM_DELETE_WINDOW" : ""));
            // A window manager offers the close only on a window that is shown and takes it.
            if (viewable && deletes && title.find(part) != std::string::npos)
                found.emplace_back(w, title);
        }
        std::free(tree);
        if (!found.empty() || NowMs() >= until)
            break;
        timespec pause{0, 50 * 1000000L};
        nanosleep(&pause, nullptr);
    }
    if (found.empty()) {
        std::printf("NO WINDOW\n");
        std::fprintf(stderr, "WINDOWS\n");
        for (const std::string &line : seen)
            std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }
    if (found.size() > 1) {
        std::printf("AMBIGUOUS %zu\n", found.size());
        return 2;
    }

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = found.front().first;
    message.type = wmProtocols;
    message.data.data32[0] = wmDelete;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, found.front().first, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // Sent only once the X server has it: a round trip after the send.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("SENT %u %s\n", found.front().first, found.front().second.c_str());
    xcb_disconnect(c);
    return 0;
}
