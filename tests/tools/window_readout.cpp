// A toolkit module the path tests load into the program they start (GTK_MODULES), which puts what
// a user reads on the screen where a test can read it too, as a screen reader would: on each
// of the program's top-level windows, as X properties,
//   LAPMIRA_TEST_TEXT   the text of a message box (its message, then its detail);
//   LAPMIRA_TEST_FOCUS  the control that holds the keyboard in the window:
//                       "<change>\t<control>\t<kind>\t<label>", the first counted up at every
//                       move of the focus, the second telling one control from another.
// And every message box's text, as it comes up, at the end of the file LAPMIRA_TEST_BOX_LOG
// names (each followed by an ASCII record separator): a box answered, or gone, before a test
// looked is still there to be read.
// A test that pressed keys learns when the program has taken them: it sets LAPMIRA_TEST_PING on
// one of the program's windows after its keys, and the module copies the value to
// LAPMIRA_TEST_PONG once every event before it has been handled and the work those events
// queued for the idle loop has run (the server hands the program its events in order).
// It changes nothing in the program: it only reads its widgets.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void publish(GtkWidget* toplevel, const char* name, const std::string& text)
{
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window || !GDK_IS_X11_WINDOW(window))
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XChangeProperty(display, GDK_WINDOW_XID(window), XInternAtom(display, name, False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XFlush(display);
}

// The labels a control shows (a button's or a check box's text), in order.
void appendLabels(GtkWidget* widget, std::string& out)
{
    if (GTK_IS_LABEL(widget))
    {
        if (!out.empty())
            out += ' ';
        out += gtk_label_get_text(GTK_LABEL(widget));
        return;
    }
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child; child = child->next)
        appendLabels(GTK_WIDGET(child->data), out);
    g_list_free(children);
}

unsigned g_focusChanges = 0;

void publishFocus(GtkWidget* window, GtkWidget* focus)
{
    std::string label;
    if (focus)
        appendLabels(focus, label);
    char control[32];
    std::snprintf(control, sizeof control, "%p", static_cast<void*>(focus));
    publish(window, "LAPMIRA_TEST_FOCUS",
            std::to_string(++g_focusChanges) + "\t" + control + "\t" + (focus ? G_OBJECT_TYPE_NAME(focus) : "") +
                "\t" + label);
}

std::string messageText(GObject* box)
{
    gchar* primary = nullptr;
    gchar* secondary = nullptr;
    g_object_get(box, "text", &primary, "secondary-text", &secondary, nullptr);
    std::string text = primary ? primary : "";
    if (secondary && *secondary)
        text += std::string("\n\n") + secondary;
    g_free(primary);
    g_free(secondary);
    return text;
}

// A window is realised before it is mapped: its X window is there to carry the properties
// before the window can be seen.
gboolean onMap(GSignalInvocationHint*, guint count, const GValue* params, gpointer)
{
    GObject* widget = count > 0 ? G_OBJECT(g_value_get_object(&params[0])) : nullptr;
    if (widget && GTK_IS_MESSAGE_DIALOG(widget))
    {
        const std::string text = messageText(widget);
        publish(GTK_WIDGET(widget), "LAPMIRA_TEST_TEXT", text);
        if (const char* log = std::getenv("LAPMIRA_TEST_BOX_LOG"); log && *log)
        {
            if (FILE* out = std::fopen(log, "a"))
            {
                std::fwrite(text.data(), 1, text.size(), out);
                std::fputc('\x1e', out);
                std::fclose(out);
            }
        }
    }
    if (widget && GTK_IS_WINDOW(widget))
        publishFocus(GTK_WIDGET(widget), gtk_window_get_focus(GTK_WINDOW(widget)));
    return TRUE;
}

gboolean onSetFocus(GSignalInvocationHint*, guint count, const GValue* params, gpointer)
{
    GObject* window = count > 1 ? G_OBJECT(g_value_get_object(&params[0])) : nullptr;
    if (window && GTK_IS_WINDOW(window))
        publishFocus(GTK_WIDGET(window), static_cast<GtkWidget*>(g_value_get_object(&params[1])));
    return TRUE;
}
struct PingAnswer_S
{
    Display* display;
    Window window;
    std::string value;
};

gboolean answerPing(gpointer data)
{
    const auto* answer = static_cast<const PingAnswer_S*>(data);
    GdkDisplay* display = gdk_display_get_default();
    // The window may have gone meanwhile: the test sees that for itself.
    gdk_x11_display_error_trap_push(display);
    XChangeProperty(answer->display, answer->window, XInternAtom(answer->display, "LAPMIRA_TEST_PONG", False),
                    XInternAtom(answer->display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(answer->value.data()),
                    static_cast<int>(answer->value.size()));
    XFlush(answer->display);
    gdk_x11_display_error_trap_pop_ignored(display);
    return G_SOURCE_REMOVE;
}

// Sees the X events as they are read, before any is handled: the answer waits in the idle loop
// below everything the events ahead of it bring.
GdkFilterReturn onXEvent(GdkXEvent* raw, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(raw);
    if (event->type != PropertyNotify || event->xproperty.state != PropertyNewValue)
        return GDK_FILTER_CONTINUE;
    Display* display = event->xproperty.display;
    static const Atom ping = XInternAtom(display, "LAPMIRA_TEST_PING", False);
    if (event->xproperty.atom != ping)
        return GDK_FILTER_CONTINUE;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    auto* answer = new PingAnswer_S{display, event->xproperty.window, {}};
    // The window may have gone since the mark was set.
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    if (XGetWindowProperty(display, answer->window, ping, 0, 64, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        answer->value.assign(reinterpret_cast<const char*>(data), count);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    if (data)
        XFree(data);
    g_idle_add_full(G_PRIORITY_LOW, answerPing, answer,
                    [](gpointer done) { delete static_cast<PingAnswer_S*>(done); });
    return GDK_FILTER_CONTINUE;
}
} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
    gdk_window_add_filter(nullptr, onXEvent, nullptr);
    // The signals are made with their classes.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onMap, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("set-focus", GTK_TYPE_WINDOW), 0, onSetFocus, nullptr, nullptr);
}
