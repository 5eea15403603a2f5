#include "support/ProgramWindows.h"

#include "support/Poll.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>
#include <regex.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testenv
{
namespace
{
// The test's own connection to the display DISPLAY names, one a thread, opened at its first
// look and kept: a path test looks many times a second, and a connection made for each look cost
// the test and the server more than the look.
Display* testConnection()
{
    struct Connection_S
    {
        std::string name;
        Display* display = nullptr;
    };
    // Never closed: a server that has ended (a private one stopped at exit) would make Xlib end
    // the process on the close. The system closes the socket with the process.
    thread_local Connection_S connection;
    const char* name = std::getenv("DISPLAY");
    const std::string wanted = name ? name : "";
    if (!connection.display || connection.name != wanted)
    {
        connection.display = XOpenDisplay(nullptr);
        connection.name = wanted;
    }
    return connection.display;
}

// A look at the display's windows. The display is shared with the other tests' programs, whose
// windows come and go while the tree is walked: a window that went is an X error, on which
// Xlib's default handler (xdotool's too) ends the process, so a search by xdotool reads a window
// that is there as missing now and then. Here an error passes and the window reads as gone, the
// rest of the tree as it is.
class CDisplayLook
{
public:
    CDisplayLook() : m_display(testConnection())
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

namespace
{
Window windowOf(const std::string& id)
{
    return static_cast<Window>(std::stoul(id));
}

bool holdsFocus(const CDisplayLook& look, const std::string& window)
{
    Window focused = None;
    int revert = 0;
    XGetInputFocus(look.display(), &focused, &revert);
    return focused != None && focused != PointerRoot && idOf(focused) == window;
}

// Whether a window manager runs that takes activation requests: without one (the test's bare
// server) a window is focused, and stays where it is in the stack.
bool managerActivates(const CDisplayLook& look)
{
    std::vector<long> supported;
    if (!look.property(DefaultRootWindow(look.display()), "_NET_SUPPORTED", nullptr, &supported))
        return false;
    const long active = static_cast<long>(XInternAtom(look.display(), "_NET_ACTIVE_WINDOW", False));
    return std::find(supported.begin(), supported.end(), active) != supported.end();
}

void requestActivation(const CDisplayLook& look, Window window)
{
    Display* display = look.display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: the manager does not second-guess it
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

// A keysym for a key name as xdotool takes it ("Return", "a", "slash"), or for one character.
KeySym keysymOf(const std::string& name)
{
    if (const KeySym named = XStringToKeysym(name.c_str()); named != NoSymbol)
        return named;
    // One UTF-8 character: Latin-1 keysyms are their code points, the rest Unicode keysyms.
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    unsigned long point = 0;
    size_t length = 0;
    if (name.empty())
        return NoSymbol;
    if (bytes[0] < 0x80)
        point = bytes[0], length = 1;
    else if ((bytes[0] & 0xE0) == 0xC0)
        point = bytes[0] & 0x1F, length = 2;
    else if ((bytes[0] & 0xF0) == 0xE0)
        point = bytes[0] & 0x0F, length = 3;
    else
        point = bytes[0] & 0x07, length = 4;
    if (name.size() != length)
        return NoSymbol;
    for (size_t i = 1; i < length; ++i)
        point = (point << 6) | (bytes[i] & 0x3F);
    if (point == '\n')
        return XK_Return;
    if (point == '\t')
        return XK_Tab;
    return point < 0x100 ? point : (0x01000000 | point);
}

// The keyboard as the test's fake input reaches it: keys pressed and released through the
// server's test extension, in the order given, as a user's hands would.
class CFakeKeyboard
{
public:
    explicit CFakeKeyboard(Display* display) : m_display(display) {}
    ~CFakeKeyboard()
    {
        // A borrowed key gets its empty map back.
        if (m_scratch != 0)
        {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(m_display, m_scratch, 1, &none, 1);
        }
        XSync(m_display, False);
    }
    CFakeKeyboard(const CFakeKeyboard&) = delete;
    CFakeKeyboard& operator=(const CFakeKeyboard&) = delete;

    // "ctrl+shift+Tab": the modifiers held around the last key.
    bool chord(const std::string& keys)
    {
        std::vector<std::string> parts;
        for (size_t at = 0;;)
        {
            // A chord that ends in '+' presses the plus key itself.
            const size_t plus = keys.find('+', at + 1);
            parts.push_back(keys.substr(at, plus == std::string::npos ? std::string::npos : plus - at));
            if (plus == std::string::npos)
                break;
            at = plus + 1;
        }
        std::vector<KeyCode> held;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
        {
            const KeyCode code = XKeysymToKeycode(m_display, modifierOf(parts[i]));
            if (code == 0)
                return false;
            held.push_back(code);
        }
        const KeySym sym = keysymOf(parts.back());
        if (sym == NoSymbol)
            return false;
        for (KeyCode code : held)
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        const bool sent = key(sym);
        for (auto code = held.rbegin(); code != held.rend(); ++code)
            XTestFakeKeyEvent(m_display, *code, False, CurrentTime);
        XSync(m_display, False);
        return sent;
    }

    static KeySym modifierOf(std::string name)
    {
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "ctrl" || name == "control")
            return XK_Control_L;
        if (name == "alt")
            return XK_Alt_L;
        if (name == "shift")
            return XK_Shift_L;
        if (name == "super")
            return XK_Super_L;
        if (name == "meta")
            return XK_Meta_L;
        return XStringToKeysym(name.c_str());
    }

    // One character's key, pressed and released.
    bool character(KeySym sym)
    {
        const bool sent = key(sym);
        XSync(m_display, False);
        return sent;
    }

private:
    // One key: where the keyboard has it on its first or shifted level, that key (with Shift);
    // else a key with no symbol of its own lent to it for the press.
    bool key(KeySym sym)
    {
        KeyCode code = XKeysymToKeycode(m_display, sym);
        bool shifted = false;
        if (code != 0)
        {
            if (XkbKeycodeToKeysym(m_display, code, 0, 0) == sym)
                shifted = false;
            else if (XkbKeycodeToKeysym(m_display, code, 0, 1) == sym)
                shifted = true;
            else
                code = 0;
        }
        if (code == 0)
        {
            code = scratchKey();
            if (code == 0)
                return false;
            KeySym both[2] = {sym, sym};
            XChangeKeyboardMapping(m_display, code, 2, both, 1);
            XSync(m_display, False);
        }
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        return true;
    }

    KeyCode scratchKey()
    {
        if (m_scratch != 0)
            return m_scratch;
        int low = 0;
        int high = 0;
        XDisplayKeycodes(m_display, &low, &high);
        int perKey = 0;
        KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(low), high - low + 1, &perKey);
        if (!map)
            return 0;
        for (int code = high; code >= low && m_scratch == 0; --code)
        {
            bool empty = true;
            for (int i = 0; i < perKey && empty; ++i)
                empty = map[(code - low) * perKey + i] == NoSymbol;
            if (empty)
                m_scratch = static_cast<KeyCode>(code);
        }
        XFree(map);
        return m_scratch;
    }

    Display* m_display;
    KeyCode m_scratch = 0;
};

// Whether the program has taken every event sent to it so far: the window-readout module in it
// answers a mark set on its `window` once it has handled what came before (or the window has
// gone, which the keys may well have done).
bool programCaughtUp(const CDisplayLook& look, const std::string& window, std::chrono::milliseconds bound)
{
    static unsigned marks = 0;
    const std::string mark = std::to_string(::getpid()) + ":" + std::to_string(++marks);
    const Window target = windowOf(window);
    XChangeProperty(look.display(), target, XInternAtom(look.display(), "LAPMIRA_TEST_PING", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(mark.data()),
                    static_cast<int>(mark.size()));
    XSync(look.display(), False);
    return pollUntil(
        [&] {
            std::string answer;
            if (look.property(target, "LAPMIRA_TEST_PONG", &answer) && answer == mark)
                return true;
            XWindowAttributes attributes;
            return XGetWindowAttributes(look.display(), target, &attributes) == 0;
        },
        bound);
}

// Runs `send` for each of `items` while `window` holds the focus, each once the program has
// taken the one before: keys come no faster than the program takes them, as a user's do.
bool sendInto(const std::string& window, const std::vector<std::string>& items, std::chrono::milliseconds bound,
              const std::function<bool(CFakeKeyboard&, const std::string&)>& send)
{
    const CDisplayLook look;
    if (!look.display())
        return false;
    CFakeKeyboard keyboard(look.display());
    for (const std::string& item : items)
    {
        if (!holdsFocus(look, window) && !focusWindow(window, bound, true))
            return false;
        if (!send(keyboard, item) || !programCaughtUp(look, window, bound))
            return false;
    }
    return true;
}
} // namespace

bool focusWindow(const std::string& window, std::chrono::milliseconds bound, bool activate)
{
    const CDisplayLook look;
    if (!look.display() || window.empty())
        return false;
    const Window target = windowOf(window);
    const bool manager = activate && managerActivates(look);
    return pollUntil(
        [&] {
            if (manager)
                requestActivation(look, target);
            XSetInputFocus(look.display(), target, RevertToParent, CurrentTime);
            XSync(look.display(), False);
            return holdsFocus(look, window);
        },
        bound);
}

bool pressKeys(const std::vector<std::string>& keys, const std::string& programWindow, std::chrono::milliseconds bound)
{
    const CDisplayLook look;
    if (!look.display())
        return false;
    CFakeKeyboard keyboard(look.display());
    for (const std::string& key : keys)
    {
        if (!keyboard.chord(key) || !programCaughtUp(look, programWindow, bound))
            return false;
    }
    return true;
}

void clickInto(const std::string& window, int x, int y)
{
    const CDisplayLook look;
    if (!look.display() || window.empty())
        return;
    XWarpPointer(look.display(), None, windowOf(window), 0, 0, 0, 0, x, y);
    XTestFakeButtonEvent(look.display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(look.display(), 1, False, CurrentTime);
    XSync(look.display(), False);
}

bool pressKeysInto(const std::string& window, const std::vector<std::string>& keys, std::chrono::milliseconds bound)
{
    return sendInto(window, keys, bound,
                    [](CFakeKeyboard& keyboard, const std::string& key) { return keyboard.chord(key); });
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
    return sendInto(window, characters, bound, [](CFakeKeyboard& keyboard, const std::string& character) {
        // A character is its own key, never a key name or a chord ("+").
        const KeySym sym = keysymOf(character);
        return sym != NoSymbol && keyboard.character(sym);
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
