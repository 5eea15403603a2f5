#include "support/ProgramWindows.h"

#include "support/Poll.h"
#include "support/Process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <regex.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testenv
{
namespace
{
// xdotool waits for the X server, and "--sync" for a window manager's answer that may never
// come: each call is bounded, so a test's own deadline is what ends its wait.
constexpr std::chrono::seconds kCallLimit(10);

// xdotool prints one window id a line.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}
} // namespace

namespace
{
// A look at the display's windows through a connection of its own. The display is shared with
// the other tests' programs, whose windows come and go while the tree is walked: a window that
// went is an X error, on which Xlib's default handler (xdotool's too) ends the process, so a
// search by xdotool reads a window that is there as missing now and then. Here an error passes
// and the window reads as gone, the rest of the tree as it is.
class CDisplayLook
{
public:
    CDisplayLook() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            m_before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~CDisplayLook()
    {
        if (!m_display)
            return;
        // Errors of the look's last requests are taken while its handler still holds.
        XSync(m_display, False);
        XSetErrorHandler(m_before);
        XCloseDisplay(m_display);
    }
    CDisplayLook(const CDisplayLook&) = delete;
    CDisplayLook& operator=(const CDisplayLook&) = delete;

    Display* display() const { return m_display; }

    // The property `name` of `window` as bytes (format 8) or as its 32-bit items; false when
    // the window has none, or went.
    bool property(Window window, const char* name, std::string* bytes, std::vector<long>* items = nullptr) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 20,
                                             False, AnyPropertyType, &type, &format, &count, &after,
                                             &data) == Success &&
                          data && type != None;
        if (read && format == 8 && bytes)
            bytes->assign(reinterpret_cast<const char*>(data), count);
        if (read && format == 32 && items)
            items->assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
        if (data)
            XFree(data);
        return read && ((format == 8 && bytes) || (format == 32 && items));
    }

    // The title a window shows (its UTF-8 name, else its plain one).
    std::string title(Window window) const
    {
        std::string name;
        if (property(window, "_NET_WM_NAME", &name) || property(window, "WM_NAME", &name))
            return name;
        return {};
    }

    // The program's mapped windows, every level of the tree, in the order xdotool lists them.
    std::vector<Window> programWindows(int pid) const
    {
        std::vector<Window> found;
        if (m_display)
            collect(DefaultRootWindow(m_display), static_cast<long>(pid), found);
        return found;
    }

private:
    void collect(Window parent, long pid, std::vector<Window>& found) const
    {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            std::vector<long> owner;
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
                property(children[i], "_NET_WM_PID", nullptr, &owner) && !owner.empty() && owner[0] == pid)
                found.push_back(children[i]);
            collect(children[i], pid, found);
        }
        if (children)
            XFree(children);
    }

    Display* m_display;
    XErrorHandler m_before = nullptr;
};

std::string idOf(Window window)
{
    return std::to_string(window);
}
} // namespace

std::vector<std::string> findProgramWindows(int pid, const std::string& title)
{
    // A title pattern as xdotool's --name takes it: an extended regex, any case.
    regex_t pattern;
    if (!title.empty() && regcomp(&pattern, title.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0)
        return {};
    const CDisplayLook look;
    std::vector<std::string> ids;
    for (Window window : look.programWindows(pid))
    {
        if (title.empty() || regexec(&pattern, look.title(window).c_str(), 0, nullptr, 0) == 0)
            ids.push_back(idOf(window));
    }
    if (!title.empty())
        regfree(&pattern);
    return ids;
}

std::string findProgramWindow(int pid, const std::string& title)
{
    const std::vector<std::string> ids = findProgramWindows(pid, title);
    return ids.empty() ? std::string() : ids.front();
}

std::string windowTitle(const std::string& window)
{
    const CDisplayLook look;
    return look.display() ? look.title(static_cast<Window>(std::stoul(window))) : std::string();
}

std::string findProgramMenu(int pid)
{
    const CDisplayLook look;
    if (!look.display())
        return {};
    const long popupMenu =
        static_cast<long>(XInternAtom(look.display(), "_NET_WM_WINDOW_TYPE_POPUP_MENU", False));
    for (Window window : look.programWindows(pid))
    {
        std::vector<long> types;
        if (look.property(window, "_NET_WM_WINDOW_TYPE", nullptr, &types) &&
            std::find(types.begin(), types.end(), popupMenu) != types.end())
            return idOf(window);
    }
    return {};
}

bool focusWindow(const std::string& window, std::chrono::milliseconds bound, bool activate)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    // No call outlasts the bound by more than a moment.
    const auto limit = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return std::clamp(left, std::chrono::milliseconds(200), std::chrono::milliseconds(kCallLimit));
    };
    return pollUntil(
        [&] {
            if (activate)
                runProcess({"xdotool", "windowactivate", "--sync", window}, {}, limit());
            runProcess({"xdotool", "windowfocus", "--sync", window}, {}, limit());
            const auto r = runProcess({"xdotool", "getwindowfocus"}, {}, limit());
            return r.exitCode == 0 && firstLine(r.output) == window;
        },
        bound);
}

namespace
{
bool holdsFocus(const std::string& window)
{
    const auto r = runProcess({"xdotool", "getwindowfocus"}, {}, kCallLimit);
    return r.exitCode == 0 && firstLine(r.output) == window;
}

// Runs `send` for each of `items` while `window` holds the focus.
bool sendInto(const std::string& window, const std::vector<std::string>& items, std::chrono::milliseconds bound,
              const std::function<void(const std::string&)>& send)
{
    for (const std::string& item : items)
    {
        if (!holdsFocus(window) && !focusWindow(window, bound, true))
            return false;
        send(item);
    }
    return true;
}
} // namespace

bool pressKeysInto(const std::string& window, const std::vector<std::string>& keys, std::chrono::milliseconds bound)
{
    return sendInto(window, keys, bound, [](const std::string& key) {
        runProcess({"xdotool", "key", "--clearmodifiers", key}, {}, kCallLimit);
    });
}

bool typeTextInto(const std::string& window, const std::string& text, std::chrono::milliseconds bound)
{
    // One character at a time, however many bytes its UTF-8 takes.
    std::vector<std::string> characters;
    for (size_t at = 0; at < text.size();)
    {
        size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        characters.push_back(text.substr(at, end - at));
        at = end;
    }
    return sendInto(window, characters, bound, [](const std::string& character) {
        runProcess({"xdotool", "type", "--", character}, {}, kCallLimit);
    });
}

bool readWindowProperty(const std::string& window, const std::string& name, std::string* value)
{
    value->clear();
    const CDisplayLook look;
    return look.display() && !window.empty() &&
           look.property(static_cast<Window>(std::stoul(window)), name.c_str(), value);
}

bool readPrimarySelection(std::string* text, std::chrono::milliseconds bound)
{
    text->clear();
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    Display* d = display.get();
    const Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom property = XInternAtom(d, "LAPMIRA_TEST_SELECTION", False);
    XConvertSelection(d, XA_PRIMARY, utf8, property, requestor, CurrentTime);
    XFlush(d);
    // The holder answers with a SelectionNotify once its event loop takes the request; with no
    // holder the server answers at once, naming no property.
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        while (XPending(d) > 0)
        {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != SelectionNotify || event.xselection.requestor != requestor)
                continue;
            if (event.xselection.property == None)
                return true;
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                   &items, &after, &data) == Success &&
                data)
            {
                if (format == 8)
                    text->assign(reinterpret_cast<const char*>(data), items);
                XFree(data);
            }
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
}
} // namespace testenv
