/*
 * Turns calls for folders, placemarks, lines and styles into nested, indented KML elements. The
 * calls share two pieces of state: m_text, which gathers the text, and m_nDepth, which gives the
 * tabs before each element. The text goes to the file when a placemark, style or folder ends, or
 * earlier when a long run of coordinates fills the buffer. open() must succeed first and finish()
 * comes last; in between, each begin call needs its matching end call, because nothing checks the
 * nesting.
 */
#include "hxlKmlWriter.h"

#include "ExportTime.h"
#include "ProjText.h"

#include "Platform/mfc/CString.h"

hxlKmlWriter_C::hxlKmlWriter_C() = default;

bool hxlKmlWriter_C::open(const wchar_t* path)
{
    if (!path || !m_file.create(CString(path)))
        return false;
    m_text += "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"";
    m_text += kNamespace;
    m_text += "\">\r\n<Document>\r\n";
    // The head's tags are written by hand without tabs, so the depth is set here: direct children
    // of Document get one tab.
    m_nDepth = 1;
    put();
    return true;
}

void hxlKmlWriter_C::put()
{
    m_file.put(m_text);
    m_text.clear();
}

void hxlKmlWriter_C::indent()
{
    ++m_nDepth;
}

void hxlKmlWriter_C::outdent()
{
    // The depth is cast to size_t for the tab count, so a negative value would ask for an enormous
    // string.
    if (m_nDepth > 0)
        --m_nDepth;
}

void hxlKmlWriter_C::element(const char* tag, const wchar_t* text, bool cdata)
{
    // A null or empty text drops the whole element, so an absent name, description or style link
    // leaves no empty tag pair.
    if (!text || !*text)
        return;
    m_text.append(static_cast<size_t>(m_nDepth), '\t');
    m_text += '<';
    m_text += tag;
    m_text += '>';
    if (cdata)
        appendCdata(m_text, text);
    else
        appendXmlEscaped(m_text, text);
    m_text += "</";
    m_text += tag;
    m_text += ">\r\n";
}

// The text goes in unescaped, so pass only numbers, times and the like, which hold no markup
// characters. Unlike element(), it writes the tags for an empty text too.
void hxlKmlWriter_C::elementRaw(const char* tag, const std::string& text)
{
    m_text.append(static_cast<size_t>(m_nDepth), '\t');
    m_text += '<';
    m_text += tag;
    m_text += '>';
    m_text += text;
    m_text += "</";
    m_text += tag;
    m_text += ">\r\n";
}

void hxlKmlWriter_C::openTag(const char* tag, const wchar_t* id)
{
    m_text.append(static_cast<size_t>(m_nDepth), '\t');
    m_text += '<';
    m_text += tag;
    if (id && *id)
    {
        m_text += " id=\"";
        appendXmlEscaped(m_text, id);
        m_text += '"';
    }
    m_text += ">\r\n";
    indent();
}

void hxlKmlWriter_C::closeTag(const char* tag)
{
    // Stepping out before the tabs are added lines the end tag up with its start tag. The tag has
    // to be the one opened last.
    outdent();
    m_text.append(static_cast<size_t>(m_nDepth), '\t');
    m_text += "</";
    m_text += tag;
    m_text += ">\r\n";
}

// KML puts longitude before latitude, the reverse of the usual spoken order.
void hxlKmlWriter_C::coordinateText(std::string& out, double lon, double lat, double alt)
{
    appendF6(out, lon);
    out += ',';
    appendF6(out, lat);
    out += ',';
    appendF6(out, alt);
}

void hxlKmlWriter_C::beginFolder(const wchar_t* name)
{
    openTag("Folder");
    element("name", name, false);
}

void hxlKmlWriter_C::endFolder()
{
    closeTag("Folder");
    put();
}

void hxlKmlWriter_C::writePlacemark(const wchar_t* name, const wchar_t* styleUrl, const wchar_t* description,
                                    double lon, double lat, double alt, int range, int tilt, int heading)
{
    openTag("Placemark");
    element("name", name, false);
    element("description", description, true);
    element("styleUrl", styleUrl, false);
    openTag("LookAt");
    std::string n;
    appendF6(n, lon);
    elementRaw("longitude", n);
    n.clear();
    appendF6(n, lat);
    elementRaw("latitude", n);
    for (auto [tag, value] : {std::pair{"range", range}, {"tilt", tilt}, {"heading", heading}})
    {
        // The append helpers add to the string, so without the clear each number would follow the
        // previous one.
        n.clear();
        appendInt(n, value);
        elementRaw(tag, n);
    }
    closeTag("LookAt");
    openTag("Point");
    n.clear();
    coordinateText(n, lon, lat, alt);
    elementRaw("coordinates", n);
    closeTag("Point");
    closeTag("Placemark");
    put();
}

void hxlKmlWriter_C::writeTimedPlacemark(const wchar_t* styleUrl, int64_t unixSeconds, double lon, double lat,
                                         double alt)
{
    openTag("Placemark");
    element("styleUrl", styleUrl, false);
    openTag("Point");
    std::string n;
    coordinateText(n, lon, lat, alt);
    elementRaw("coordinates", n);
    closeTag("Point");
    // A time of 86400 gives 1970-01-02T00:00:00Z.
    if (unixSeconds > 0)
    {
        openTag("TimeInstant");
        const ExportTimeParts_S t = exportUtcParts(unixSeconds);
        n.clear();
        appendInt(n, t.year);
        n += '-';
        appendTwo(n, t.month);
        n += '-';
        appendTwo(n, t.day);
        n += 'T';
        appendTwo(n, t.hour);
        n += ':';
        appendTwo(n, t.minute);
        n += ':';
        appendTwo(n, t.second);
        n += 'Z';
        elementRaw("timePosition", n);
        closeTag("TimeInstant");
    }
    closeTag("Placemark");
    put();
}

void hxlKmlWriter_C::beginLinePlacemark(const wchar_t* name, const wchar_t* styleUrl, const wchar_t* description)
{
    openTag("Placemark");
    element("name", name, false);
    element("description", description, true);
    element("styleUrl", styleUrl, false);
    openTag("LineString");
    elementRaw("tessellate", "1");
    // The coordinates tag is written by hand because its content is streamed point by point, so it
    // doesn't change the depth.
    m_text.append(static_cast<size_t>(m_nDepth), '\t');
    m_text += "<coordinates>\r\n";
}

void hxlKmlWriter_C::addCoordinate(double lon, double lat, double alt)
{
    coordinateText(m_text, lon, lat, alt);
    m_text += ' ';
    // The shift binds before the comparison, so the limit is 65536 bytes. Handing over here keeps
    // memory bounded however many points a line has; the space added above separates this point
    // from the next, even across two hand-overs.
    if (m_text.size() >= 1 << 16)
        put();
}

void hxlKmlWriter_C::endLinePlacemark()
{
    // No tabs here: the end tag follows the last coordinate on the same line.
    m_text += "</coordinates>\r\n";
    closeTag("LineString");
    closeTag("Placemark");
    put();
}

void hxlKmlWriter_C::beginStyle(const wchar_t* id)
{
    openTag("Style", id);
}

void hxlKmlWriter_C::writeIconStyle(const wchar_t* href, double scale)
{
    openTag("IconStyle");
    std::string n;
    appendFixed(n, scale, 2);
    elementRaw("scale", n);
    openTag("Icon");
    element("href", href, false);
    closeTag("Icon");
    closeTag("IconStyle");
}

void hxlKmlWriter_C::writeLineStyle(uint32_t color, int width)
{
    openTag("LineStyle");
    if (color != 0)
    {
        static const char hex[] = "0123456789abcdef";
        std::string n(8, '0');
        // Fills the digits from the right, lowest four bits first, so leading zeros stay: 0x7F00FF
        // gives "007f00ff".
        for (int i = 7; i >= 0; --i, color >>= 4)
            n[static_cast<size_t>(i)] = hex[color & 0xF];
        elementRaw("color", n);
    }
    if (width > 0)
    {
        std::string n;
        appendInt(n, width);
        elementRaw("width", n);
    }
    closeTag("LineStyle");
}

void hxlKmlWriter_C::endStyle()
{
    closeTag("Style");
    put();
}

bool hxlKmlWriter_C::finish()
{
    // Leaves the level set in open(). The closing tags must be put before the commit, or they
    // would be missing from the saved file.
    outdent();
    m_text += "</Document>\r\n</kml>";
    put();
    return m_file.commit();
}
