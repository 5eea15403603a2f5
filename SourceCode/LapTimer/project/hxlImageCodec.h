#pragma once
// What the project store needs of an image library: load a picture, save a part of it or all
// of it as JPEG, and resample it. The GUI's implementation is one of the program's services,
// handed to the project library and the photo manager; without one no picture is tiled.

#include "Platform/mfc/CString.h"

#include <memory>

class hxlPicture_V
{
public:
    virtual ~hxlPicture_V() = default;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // The rectangle (x, y, width, height), which lies inside the picture, as a JPEG file.
    virtual bool saveRectAsJpeg(int x, int y, int width, int height, const CString& path) = 0;
    virtual bool saveAsJpeg(const CString& path) = 0;
    virtual bool resample(int width, int height) = 0;
    // A photo's copy: TIFF (compressed without loss), or JPEG at full quality.
    virtual bool saveAsPhoto(const CString& /*path*/, bool /*tiff*/) { return false; }
    // A quarter turn, clockwise or counter-clockwise; every pixel keeps its value.
    virtual bool turn(bool /*clockwise*/) { return false; }
    // Draws the text right-aligned in light letters on a half-transparent dark rounded box
    // whose lower right corner stands 20 pixels inside the picture's.
    virtual bool drawStampText(const CString& /*text*/) { return false; }
};

class hxlImageCodec_V
{
public:
    virtual ~hxlImageCodec_V() = default;
    // formatId: imageFormatFromExtension of the file's extension. Null when the picture cannot
    // be read.
    virtual std::unique_ptr<hxlPicture_V> load(const CString& path, int formatId) = 0;
};
