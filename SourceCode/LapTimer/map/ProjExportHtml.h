#pragma once
// The project's map page as XHTML: the page writer that both the HTML export and the map page
// control use, and the export form, which writes the page beside a folder of its scripts, styles
// and images.

#include "hxlProjExport.h"

#include "Platform/mfc/CString.h"

#include "zqJsonValue.h"

#include <memory>
#include <string>
#include <vector>

class CPhoto;
class hxlDoc_C;
class hxlLine_C;
class hxlMap_C;
class hxlType_C;


struct hxlHtmlFileRef_S
{
    CString path; // a path or address, written as given
    bool embed;   // true copies the file's text into the page
};

struct hxlHtmlStatement_S
{
    CString text;                         // a variable name, or a whole statement
    std::unique_ptr<zqJsonValue_C> value; // null for a whole statement
};

struct hxlHtmlSection_S
{
    std::vector<hxlHtmlFileRef_S> cssRefs;
    std::vector<hxlHtmlFileRef_S> scriptRefs;
    std::vector<hxlHtmlStatement_S> statements;
    std::wstring html;

    void addCssRef(const CString& path, bool embed) { cssRefs.push_back({path, embed}); }
    void addScriptRef(const CString& path, bool embed) { scriptRefs.push_back({path, embed}); }
    // Keeps a deep copy of the value (none for null).
    void addStatement(const CString& text, const zqJsonValue_C* value);
    void clear();
};

class hxlProjExportHtml_C : public hxlProjExport_C
{
public:
    hxlProjExportHtml_C(hxlExportSettings_S* settings, utList_C* lines, utList_C* pois, utList_C* photoFiles);

    // Builds the page and saves it to the settings' output path, UTF-8 with a byte-order mark.
    bool exportFile() override;
    // The errno the last failed save met (0 after a save that went through).
    int writeError() const { return m_nWriteError; }
    std::wstring buildPage();
    // The embedded files the last page could not read (each left a comment in its place).
    const std::vector<CString>& missingFiles() const { return m_missing; }

    hxlHtmlSection_S head;
    hxlHtmlSection_S body;

private:
    void writeRefs(std::wstring& out, const std::vector<hxlHtmlFileRef_S>& refs, bool css);
    void writeStatements(std::wstring& out, const std::vector<hxlHtmlStatement_S>& statements);

    std::vector<CString> m_missing;
    int m_nWriteError = 0;
};

// The page script within the program folder: a page without it stays empty.
inline constexpr wchar_t kMapPageScript[] = L"web/js/gmap/obgmapview.js";

// The page's own scripts and styles: the language table, the page script and its style embedded
// from embedRoot, the image viewer and slider files referenced under refRoot (both ending in '/').
// embedViewer embeds the image viewer's script and its preview style from embedRoot instead.
void addMapPageAssets(hxlHtmlSection_S& head, const CString& embedRoot, const CString& refRoot, int languageIndex,
                      bool embedViewer = false);
// gvoInitOption, gvsProductPath (escaped into its quotes), gvnPoiType, gvnLineType and, for the
// China map, gvbChinaMap.
void addMapPageVariables(hxlHtmlSection_S& head, const zqJsonValue_C& option, const CString& productPath,
                         bool chinaMap);

// The whole text of an embedded file, its encoding from the byte-order mark (UTF-8 without one),
// line ends kept; "<!-- can not open file! -->\r\n" and false when it cannot be read.
bool appendFileText(std::wstring& out, const CString& path);

// A files-folder prefix must be a plain name: not empty, no separator, not "." or "..".
bool isPlainPrefix(const CString& prefix);

// Copies the program folder's "web" tree into the files folder, its image folder as "images"
// and the logo beside them; false when any copy fails, with the errno it met in *err when asked.
bool copyHtmlExportAssets(const CString& filesFolder, const CString& programFolder, int* err = nullptr);

// The pop-ups link each photo as "p<id>.jpg" and its thumbnail as "t<id>.jpg" in the files
// folder: writes both (the copy's longer side at most photoSize, 0 copies the photo whole) and
// appends the file records of the photos written to `written`, the only ones the page may link.
void writeHtmlExportPhotos(const CString& filesFolder, const std::vector<CPhoto*>& photos, int photoSize,
                           utList_C& written);

struct HtmlExportRequest_S
{
    CString folder;        // where the page and its files folder go
    CString fileName;      // the page
    CString prefix;        // the files folder is prefix + ".files"
    utList_C* lines = nullptr; // null: every line of the document
    std::vector<CPhoto*> photos; // each written into the files folder, with its thumbnail
    int photoSize = 0;           // the longer side of the photos' copies; 0 copies them whole
    CString keyText;       // appended to the library address; "&key=none" when empty
    CString programFolder; // where the "web" tree is
    CString libraryUrl;    // empty: no library reference
    CString siteUrl;       // the logo's link
    bool chinaMap = false;
    int languageIndex = 0;
    // The preview form: the viewer's script and style embedded, the page's images and the
    // photos preloaded in the body.
    bool preview = false;
};
// The export form. False when the prefix is not a plain name, the files folder or an asset copy
// fails, or the page cannot be written; *failure (when asked) then says which file and why, in
// the display language.
bool exportProjectHtml(hxlDoc_C* doc, const HtmlExportRequest_S& request, CString* failure = nullptr);

// The request's settings as the program's options and folders give them (no target, no lines, no
// photos).
HtmlExportRequest_S htmlExportOptions();

// Hidden images of every icon the page script may show, so they are loaded before the page
// needs them, and the visible blocked-content image; filesName is the page's files folder.
void appendPreviewPreloads(std::wstring& html, const CString& filesName);

// A new empty folder of this run for a preview page (private to the user, removed at the
// program's end); empty when none can be made.
CString makeTempHtmlFolder();

// A line record marked as a group of lines (no parent, no via point) on the map given; null
// without a document or its database.
hxlLine_C* hxlCreateLineGroup(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, hxlMap_C* map);
