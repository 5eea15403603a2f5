// The full-width signs of the labels (the colon after Racer and Note, the zoom buttons' plus and
// minus) need a font that has them: Pango shows a box for each character no installed font
// covers. The layout is made on the toolkit's own font map, with each control's own font.

#include "LangString.h"

#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <dlfcn.h>

#include <string>

namespace
{
// Pango as the toolkit has already loaded it (no development headers needed).
struct Pango_S
{
    void* (*fontMapDefault)();
    void* (*createContext)(void*);
    void* (*layoutNew)(void*);
    void* (*descriptionFromString)(const char*);
    void (*setDescription)(void*, const void*);
    void (*setText)(void*, const char*, int);
    int (*unknownGlyphs)(void*);
    void (*freeDescription)(void*);
    void (*unref)(void*);

    template <class F> static bool find(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
        return f != nullptr;
    }
    bool load()
    {
        return find(fontMapDefault, "pango_cairo_font_map_get_default") &&
               find(createContext, "pango_font_map_create_context") && find(layoutNew, "pango_layout_new") &&
               find(descriptionFromString, "pango_font_description_from_string") &&
               find(setDescription, "pango_layout_set_font_description") &&
               find(setText, "pango_layout_set_text") &&
               find(unknownGlyphs, "pango_layout_get_unknown_glyphs_count") &&
               find(freeDescription, "pango_font_description_free") && find(unref, "g_object_unref");
    }

    // The characters of `text` in `font` that no font on the machine can show.
    int unknownIn(const wxString& text, const wxFont& font)
    {
        void* context = createContext(fontMapDefault());
        void* layout = layoutNew(context);
        void* description = descriptionFromString(font.GetNativeFontInfoDesc().utf8_str());
        setDescription(layout, description);
        const std::string utf8 = text.utf8_string();
        setText(layout, utf8.c_str(), static_cast<int>(utf8.size()));
        const int unknown = unknownGlyphs(layout);
        freeDescription(description);
        unref(layout);
        unref(context);
        return unknown;
    }
};

wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}
} // namespace

TEST(LabelGlyphs, FullWidthSignsHaveAFont)
{
    Pango_S pango;
    ASSERT_TRUE(pango.load());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "glyphs");
    auto* racer = new wxStaticText(frame, wxID_ANY, lang(997) + wxString(L"\uFF1A"));
    auto* note = new wxStaticText(frame, wxID_ANY, lang(699) + wxString(L"\uFF1A"));
    auto* zoomIn = new wxButton(frame, wxID_ANY, wxString(L"\uFF0B"));
    auto* zoomOut = new wxButton(frame, wxID_ANY, wxString(L"\uFF0D"));
    frame->Show();
    testenv::pumpFor(std::chrono::milliseconds(20));
    for (wxWindow* w : {static_cast<wxWindow*>(racer), static_cast<wxWindow*>(note),
                        static_cast<wxWindow*>(zoomIn), static_cast<wxWindow*>(zoomOut)})
        EXPECT_EQ(pango.unknownIn(w->GetLabel(), w->GetFont()), 0) << w->GetLabel().utf8_string();
    // A character no font has is reported, so a zero above means something.
    EXPECT_GT(pango.unknownIn(wxString(L"\U0010FFFD"), racer->GetFont()), 0);
    frame->Destroy();
    testenv::pumpFor(std::chrono::milliseconds(20));
}
