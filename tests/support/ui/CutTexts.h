#pragma once
// Whether a window shows every control's text whole: each control shown on screen that carries a
// text (labels, buttons, check and radio boxes, lists) is at least as large as its best size for
// that text, and lies inside its top-level window. The toolkit draws a squeezed control at its
// own minimum anyway, while the window reports the smaller size, so the size a window gives its
// controls is compared, not what ends up on screen.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace testenv
{
inline bool carriesText(wxWindow* w)
{
    return dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxButton*>(w) || dynamic_cast<wxCheckBox*>(w) ||
           dynamic_cast<wxRadioButton*>(w) || dynamic_cast<wxChoice*>(w);
}

// "'text' (id n) has w x h, needs bw x bh" for each control of `window` (and its children)
// whose text is cut, or "... outside the window" for one beyond its top-level window's edge.
inline std::vector<std::string> cutTexts(wxWindow& window)
{
    std::vector<std::string> cut;
    const auto describe = [](wxWindow* w) {
        const wxString text = dynamic_cast<wxChoice*>(w) ? dynamic_cast<wxChoice*>(w)->GetStringSelection()
                                                         : w->GetLabel();
        return "'" + text.utf8_string() + "' (id " + std::to_string(w->GetId()) + ")";
    };
    const auto walk = [&](wxWindow* parent, const auto& self) -> void {
        for (wxWindow* w : parent->GetChildren())
        {
            if (w->IsTopLevel() || !w->IsShownOnScreen())
                continue;
            self(w, self);
            if (!carriesText(w) || w->GetLabel().empty())
                continue;
            const wxSize has = w->GetSize();
            const wxSize needs = w->GetBestSize();
            if (has.x < needs.x || has.y < needs.y)
                cut.push_back(describe(w) + " has " + std::to_string(has.x) + " x " + std::to_string(has.y) +
                              ", needs " + std::to_string(needs.x) + " x " + std::to_string(needs.y));
            wxWindow* top = wxGetTopLevelParent(w);
            const wxRect client(top->ClientToScreen(wxPoint(0, 0)), top->GetClientSize());
            if (!client.Contains(w->GetScreenRect()))
                cut.push_back(describe(w) + " outside the window");
        }
    };
    walk(&window, walk);
    return cut;
}
} // namespace testenv
