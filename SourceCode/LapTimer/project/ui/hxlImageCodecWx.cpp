/*
 * Loads, changes and saves pictures through wxImage. The codec's load hands out a picture object
 * that owns its wxImage; resampling, turning and stamping replace or alter that image, so a later
 * save writes the changed pixels. The saves all end in one helper that reports failure as false
 * without a message box.
 */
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
        // A rectangle reaching outside the picture gives an invalid image, which save answers with
        // false.
        return save(m_image.GetSubImage(wxRect(x, y, width, height)), path);
    }

    bool saveAsJpeg(const CString& path) override { return save(m_image, path); }

    // Width and height are applied as given, so keeping the proportions is up to the caller.
    bool resample(int width, int height) override
    {
        if (width <= 0 || height <= 0)
            return false;
        m_image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        return m_image.IsOk();
    }

    // Options are set on a copy, so the loaded picture keeps its own for later saves. Copying is
    // cheap, as wxImage shares its data until one side changes.
    bool saveAsPhoto(const CString& path, bool tiff) override
    {
        if (tiff)
        {
            // The toolkit writes a loaded TIFF back with the source's compression and sample
            // size; a lossy one or a depth it cannot write would change the pixels.
            wxImage copy = m_image;
            // An unset option reads as 0, which counts as lossless, so nothing is set for it.
            if (!isLossless(copy.GetOptionInt(wxIMAGE_OPTION_TIFF_COMPRESSION)))
                copy.SetOption(wxIMAGE_OPTION_TIFF_COMPRESSION, kCompressionLzw);
            const int bits = copy.GetOptionInt(wxIMAGE_OPTION_TIFF_BITSPERSAMPLE);
            // 0 means the option is not set. A source with 16 bits per sample is written with 8.
            if (bits != 0 && bits != 1 && bits != 8)
                copy.SetOption(wxIMAGE_OPTION_TIFF_BITSPERSAMPLE, 8);
            return save(copy, path, wxBITMAP_TYPE_TIF);
        }
        wxImage copy = m_image;
        copy.SetOption(wxIMAGE_OPTION_QUALITY, 100);
        return save(copy, path);
    }

    // The turned image replaces the old one only after it proved valid, so a failed turn leaves
    // the picture as it was.
    bool turn(bool clockwise) override
    {
        if (!m_image.IsOk())
            return false;
        wxImage turned = m_image.Rotate90(clockwise);
        if (!turned.IsOk())
            return false;
        // The turn makes a new image without the options a save reads back.
        for (const wxString& option : {wxIMAGE_OPTION_TIFF_COMPRESSION, wxIMAGE_OPTION_TIFF_BITSPERSAMPLE,
                                       wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL, wxIMAGE_OPTION_TIFF_PHOTOMETRIC,
                                       wxIMAGE_OPTION_RESOLUTIONUNIT})
            if (m_image.HasOption(option))
                turned.SetOption(option, m_image.GetOption(option));
        // A quarter turn swaps the axes, and the resolutions with them: 300 across by 150 down
        // becomes 150 across by 300 down.
        if (m_image.HasOption(wxIMAGE_OPTION_RESOLUTIONX))
            turned.SetOption(wxIMAGE_OPTION_RESOLUTIONY, m_image.GetOption(wxIMAGE_OPTION_RESOLUTIONX));
        if (m_image.HasOption(wxIMAGE_OPTION_RESOLUTIONY))
            turned.SetOption(wxIMAGE_OPTION_RESOLUTIONX, m_image.GetOption(wxIMAGE_OPTION_RESOLUTIONY));
        m_image = std::move(turned);
        return true;
    }

    // Puts the text on a half-transparent rounded box in the lower right corner. The font height
    // and the margins are fixed pixel counts, so the stamp looks smaller on a larger picture.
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
        // Width 0 leaves the character width to the font; only the height of 60 pixels is fixed.
        font.SetPixelSize(wxSize(0, 60));
        gc->SetFont(font, wxColour(250, 250, 250));
        const wxString label(text.GetString());
        double width = 0, height = 0;
        gc->GetTextExtent(label, &width, &height);
        // The box ends 20 pixels from the right and bottom edges and leaves pad around the text.
        // In a 1000 x 800 picture a text of 200 x 60 gets a box of 220 x 80 at (760, 700) and is
        // drawn at (770, 710).
        const double pad = 10;
        const double right = m_image.GetWidth() - 20;
        const double bottom = m_image.GetHeight() - 20;
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(50, 50, 50, 128)));
        gc->DrawRoundedRectangle(right - width - 2 * pad, bottom - height - 2 * pad, width + 2 * pad,
                                 height + 2 * pad, 20);
        gc->DrawText(label, right - width - pad, bottom - height - pad);
        // The context writes its drawing back to the image when it is destroyed, so this has to
        // happen before the alpha channel is dropped.
        gc.reset();
        // The text is drawn; the saved file keeps no transparency.
        m_image.ClearAlpha();
        return true;
    }

private:
    static constexpr int kCompressionLzw = 5;

    // none, LZW, deflate (both codes), PackBits; an unset option writes uncompressed.
    static bool isLossless(int compression)
    {
        return compression == 0 || compression == 1 || compression == kCompressionLzw || compression == 8 ||
               compression == 32946 || compression == 32773;
    }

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
    // A registered JPEG handler is taken as the sign that the handlers are set up, which avoids
    // registering them twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
}

std::unique_ptr<hxlPicture_V> hxlImageCodecWx_C::load(const CString& path, int formatId)
{
    // Format 0 is refused without touching the file; other values do not influence how it is read.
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

hxlImageCodec_V& wxImageCodec()
{
    // Built on the first call, which is also when the image handlers get registered if needed.
    static hxlImageCodecWx_C s_codec;
    return s_codec;
}
