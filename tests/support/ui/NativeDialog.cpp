/*
 * Looks up GTK functions by name at run time and calls them on a window's native handle. The text
 * readers share one recursive walk over the widget tree, which sorts widgets by their GTK type. A
 * window without a handle gives an empty result or is left alone.
 */
#include "support/ui/NativeDialog.h"

#include <dlfcn.h>
#include <wx/window.h>

namespace testenv
{
namespace
{
// F must match the C function's signature, as nothing checks the cast; the result is null when no
// loaded library has the name.
template <class F> F gtk(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Laid over GLib's own list nodes, so the field order must stay as it is.
struct GList_S
{
    void* data;
    GList_S* next;
    GList_S* prev;
};

bool isA(void* widget, const char* typeGetter)
{
    using Type_F = unsigned long (*)();
    using IsA_F = int (*)(void*, unsigned long);
    const auto type = gtk<Type_F>(typeGetter);
    const auto check = gtk<IsA_F>("g_type_check_instance_is_a");
    return type && check && check(widget, type());
}

void collect(void* widget, std::vector<std::string>& out)
{
    using Text_F = const char* (*)(void*);
    if (isA(widget, "gtk_label_get_type"))
    {
        if (const char* text = gtk<Text_F>("gtk_label_get_text")(widget); text && *text)
            out.emplace_back(text);
    }
    else if (isA(widget, "gtk_button_get_type"))
    {
        // A stock button's label is its stock id; its child label holds the text shown.
        const bool stock = gtk<int (*)(void*)>("gtk_button_get_use_stock")(widget);
        if (const char* text = gtk<Text_F>("gtk_button_get_label")(widget); text && *text && !stock)
            out.emplace_back(text);
    }
    // A button is a container too: with a mnemonic label "_Ja" it adds "_Ja" above, then "Ja" from
    // its child label here.
    if (isA(widget, "gtk_container_get_type"))
    {
        GList_S* children = gtk<GList_S* (*)(void*)>("gtk_container_get_children")(widget);
        for (GList_S* child = children; child; child = child->next)
            collect(child->data, out);
        // The caller owns the list nodes but not the widgets they point to.
        gtk<void (*)(GList_S*)>("g_list_free")(children);
    }
}
} // namespace

std::vector<std::string> nativeTexts(wxWindow& window)
{
    std::vector<std::string> out;
    if (void* widget = window.GetHandle())
        collect(widget, out);
    return out;
}

std::string nativeButtonLabel(wxWindow& dialog, NativeResponse_E response)
{
    using ForResponse_F = void* (*)(void*, int);
    void* button = dialog.GetHandle() ? gtk<ForResponse_F>("gtk_dialog_get_widget_for_response")(
                                            dialog.GetHandle(), static_cast<int>(response))
                                      : nullptr;
    if (!button)
        return {};
    std::vector<std::string> texts;
    collect(button, texts);
    // A button's own label is collected before its child's, so a non-stock button gives the text
    // with its mnemonic mark.
    return texts.empty() ? std::string() : texts.front();
}

void nativeRespond(wxWindow& dialog, NativeResponse_E response)
{
    if (void* widget = dialog.GetHandle())
        gtk<void (*)(void*, int)>("gtk_dialog_response")(widget, static_cast<int>(response));
}

std::string nativeWindowId(wxWindow& window)
{
    void* shown = window.GetHandle() ? gtk<void* (*)(void*)>("gtk_widget_get_window")(window.GetHandle()) : nullptr;
    return shown ? std::to_string(gtk<unsigned long (*)(void*)>("gdk_x11_window_get_xid")(shown)) : std::string();
}

std::string nativeChooserFolder(wxWindow& chooser)
{
    if (!chooser.GetHandle())
        return {};
    char* folder = gtk<char* (*)(void*)>("gtk_file_chooser_get_current_folder")(chooser.GetHandle());
    const std::string out = folder ? folder : "";
    // The returned string is the caller's to free; g_free accepts null.
    gtk<void (*)(void*)>("g_free")(folder);
    return out;
}
} // namespace testenv
