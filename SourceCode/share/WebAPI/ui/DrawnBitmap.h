#pragma once
// Pictures the program paints itself, shared by the windows of every layer above the web client.

#include <wx/bitmap.h>

#include <functional>

class wxGraphicsContext;

// A w x h picture painted on a transparent ground; `paint` gets the context and h / 16.
wxBitmap drawnBitmap(int w, int h, const std::function<void(wxGraphicsContext&, double)>& paint);
