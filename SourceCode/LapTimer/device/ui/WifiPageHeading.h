#pragma once
// The top of the firmware and tracks pages: the device's model at the left, its SSID at the
// right (placeholders until the device information arrives), and a line below.

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

inline void addWifiPageHeading(wxWindow* page, wxSizer* top, int modelId, int ssidId, int lineId)
{
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticText(page, modelId, "VX-5200RR"), 1, wxALL, 4);
    head->Add(new wxStaticText(page, ssidId, "KELVRA8XXXXXXX", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 1,
              wxALL, 4);
    top->Add(head, 0, wxEXPAND);
    top->Add(new wxStaticLine(page, lineId), 0, wxEXPAND | wxALL, 4);
}
