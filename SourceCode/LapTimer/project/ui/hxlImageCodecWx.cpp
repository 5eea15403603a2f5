#include "hxlImageCodecWx.h"

#include <memory>

#include <wx/graphics.h>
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

    bool saveAsPhoto(const CString& path, bool tiff) override
    {
        if (tiff)
            return save(m_image, path, wxBITMAP_TYPE_TIF);
        wxImage copy = m_image;
        copy.SetOption(wxIMAGE_OPTION_QUALITY, 100);
        return save(copy, path);
    }

    bool drawStampText(const CString& text) override
    {
        if (!m_image.IsOk() || text.IsEmpty())
            return false;
        if (!m_image.HasAlpha())
            m_image.InitAlpha();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(m_image));
        if (!gc)
            return false;
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        wxFont font(wxFontInfo().Family(wxFONTFAMILY_SWISS).Light());
        font.SetPixelSize(wxSize(0, 60));
        gc->SetFont(font, wxColour(250, 250, 250));
        const wxString label(text.GetString());
        double width = 0, height = 0;
        gc->GetTextExtent(label, &width, &height);
        const double pad = 10;
        const double right = m_image.GetWidth() - 20;
        const double bottom = m_image.GetHeight() - 20;
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(50, 50, 50, 128)));
        gc->DrawRoundedRectangle(right - width - 2 * pad, bottom - height - 2 * pad, width + 2 * pad,
                                 height + 2 * pad, 20);
        gc->DrawText(label, right - width - pad, bottom - height - pad);
        gc.reset();
        // The text is drawn; the saved file keeps no transparency.
        m_image.ClearAlpha();
        return true;
    }

private:
    static bool save(const wxImage& image, const CString& path, wxBitmapType type = wxBITMAP_TYPE_JPEG)
    {
        // A failure is the caller's to handle; the toolkit must not show a message box for it.
        wxLogNull quiet;
        return image.IsOk() && image.SaveFile(wxString(path.GetString()), type);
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
