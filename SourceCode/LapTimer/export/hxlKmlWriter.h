#pragma once
// The element writer of the project's KML exports: one element per line, indented by one tab per
// level, CR LF line ends, UTF-8 with a byte-order mark. Element text outside CDATA is escaped and
// CDATA sections stay closed whatever the text holds. The text is streamed to a temporary file
// that replaces the target only when all of it was written.

#include "ExportTextFile.h"

#include <cstdint>
#include <string>

class hxlKmlWriter_C
{
public:
    static constexpr const char* kNamespace = "http://earth.google.com/kml/2.0";

    hxlKmlWriter_C();
    // Makes the temporary file and writes the head (depth 1 inside Document); false when the file
    // cannot be made.
    bool open(const wchar_t* path);

    void beginFolder(const wchar_t* name);
    void endFolder();
    void writePlacemark(const wchar_t* name, const wchar_t* styleUrl, const wchar_t* description, double lon,
                        double lat, double alt, int range, int tilt, int heading);
    // No TimeInstant for a time of 0 or before 1970.
    void writeTimedPlacemark(const wchar_t* styleUrl, int64_t unixSeconds, double lon, double lat, double alt);
    void beginLinePlacemark(const wchar_t* name, const wchar_t* styleUrl, const wchar_t* description);
    void addCoordinate(double lon, double lat, double alt);
    void endLinePlacemark();
    void beginStyle(const wchar_t* id);
    // An empty href leaves the href element out.
    void writeIconStyle(const wchar_t* href, double scale);
    // Colour 0xAABBGGRR as "%08x", left out when 0 (a line of colour 0 would be invisible); the
    // width only above 0.
    void writeLineStyle(uint32_t color, int width);
    void endStyle();
    // "</Document>" and "</kml>" (no line end after it), then the rename onto the target; false when
    // any write, the close or the rename failed.
    bool finish();
    // The errno of a failed open or save; 0 while nothing failed.
    int errorNumber() const { return m_file.errorNumber(); }

    // The text built so far and not yet handed to the file (tests of single elements).
    const std::string& pending() const { return m_text; }

private:
    void element(const char* tag, const wchar_t* text, bool cdata);
    void elementRaw(const char* tag, const std::string& text);
    void openTag(const char* tag, const wchar_t* id = nullptr);
    void closeTag(const char* tag);
    void coordinateText(std::string& out, double lon, double lat, double alt);
    void indent();
    void outdent();
    void put();

    CExportTextFile m_file;
    std::string m_text;
    int m_nDepth = 0;
};
