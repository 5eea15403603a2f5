#include "hxlImageCodecWx.h"

#include <wx/image.h>
#include <wx/log.h>

namespace
{
class hxlPictureWx_C : public hxlPicture_V
{
public:
    explicit hxlPictureWx_C(wxImage image) : m_image(std::move(image)) {}

    int getWidth() const override { return m_image.GetWidth(); }
    int getHeight() const override { return m_image.GetHeight(); }

    bool saveRectAsJpeg(int x, int y, int width, int height, const CString& path) override
    {
        return save(m_image.GetSubImage(wxRect(x, y, width, height)), path);
    }

    bool saveAsJpeg(const CString& path) override { return save(m_image, path); }

    bool resample(int width, int height) override
    {
        if (width <= 0 || height <= 0)
            return false;
        m_image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        return m_image.IsOk();
    }

private:
    static bool save(const wxImage& image, const CString& path)
    {
        // A failure is the caller's to handle; the toolkit must not show a message box for it.
        wxLogNull quiet;
        return image.IsOk() && image.SaveFile(wxString(path.GetString()), wxBITMAP_TYPE_JPEG);
    }

    wxImage m_image;
};
} // namespace

hxlImageCodecWx_C::hxlImageCodecWx_C()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
}

std::unique_ptr<hxlPicture_V> hxlImageCodecWx_C::load(const CString& path, int formatId)
{
    if (formatId == 0)
        return nullptr;
    // Any handler that knows the content may read it: a picture whose extension names another
    // format still loads.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(wxString(path.GetString()), wxBITMAP_TYPE_ANY) || !image.IsOk())
        return nullptr;
    return std::make_unique<hxlPictureWx_C>(std::move(image));
}

void installWxImageCodec()
{
    static hxlImageCodecWx_C s_codec;
    setImageCodec(&s_codec);
}
