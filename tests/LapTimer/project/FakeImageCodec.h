#pragma once
// An image codec for core tests: a "picture" file holds its size as "<width>x<height>"; every
// file saved holds the size of what was saved, so tests check crops and resamples exactly.

#include "hxlImageCodec.h"

#include "Platform/Utf.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fakecodec
{
inline std::string sizeText(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

class FakePicture : public hxlPicture_V
{
public:
    FakePicture(int w, int h) : m_w(w), m_h(h) {}
    int getWidth() const override { return m_w; }
    int getHeight() const override { return m_h; }
    bool saveRectAsJpeg(int x, int y, int w, int h, const CString& path) override
    {
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > m_w || y + h > m_h)
            return false;
        return write(path, sizeText(w, h));
    }
    bool saveAsJpeg(const CString& path) override { return write(path, sizeText(m_w, m_h)); }
    bool resample(int w, int h) override
    {
        m_w = w;
        m_h = h;
        return true;
    }

private:
    static bool write(const CString& path, const std::string& text)
    {
        std::ofstream out(plat::wideToUtf8(path.str()), std::ios::binary);
        out << text;
        return static_cast<bool>(out);
    }
    int m_w, m_h;
};

class FakeCodec : public hxlImageCodec_V
{
public:
    std::unique_ptr<hxlPicture_V> load(const CString& path, int formatId) override
    {
        std::ifstream in(plat::wideToUtf8(path.str()), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        int w = 0, h = 0;
        if (formatId == 0 || std::sscanf(text.c_str(), "%dx%d", &w, &h) != 2)
            return nullptr;
        return std::make_unique<FakePicture>(w, h);
    }
};
} // namespace fakecodec
