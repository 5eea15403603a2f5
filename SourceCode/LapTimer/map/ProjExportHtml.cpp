/*
 * Exports a project as one UTF-8 HTML page with a ".files" folder for its scripts, styles and
 * pictures. exportProjectHtml makes the folder, copies the web tree, writes the photos, gathers
 * points of interest from the lines' tracks and composes the start options. It then fills the
 * page's head and body sections with references and statements, which buildPage turns into text
 * around the marker and line arrays. Photos come before the page because it lists the written
 * ones; the page file comes last, and a failure on the way removes a folder this run made.
 */
#include "ProjExportHtml.h"

#include "MapLanguage.h"
#include "MapPageOptions.h"
#include "MapPageText.h"
#include "MapZoomProj.h"
#include "Photo.h"
#include "RegistrySetting.h"
#include "ShellHelpers.h"
#include "SportTrack.h"
#include "WriteFailure.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFile.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlMapScript.h"
#include "hxlPOI.h"

#include "Platform/Utf.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqJsonValue.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
const wchar_t kRelPath[] = L"web/js/imgctrl/images/";
const wchar_t kLogo[] = L"kelvra_logo.png";
// Shown only where scripts do not run; the page script draws the map over everything else.
const wchar_t kNoScriptHtml[] =
    L"<noscript><p>This page shows its map with JavaScript. Allow scripts for this page to see the map.</p>"
    L"</noscript>";

fs::path fsPath(const CString& path)
{
    return fs::path(plat::wideToUtf8(path.str()));
}

std::unique_ptr<zqJsonValue_C> flags(std::initializer_list<std::pair<const wchar_t*, bool>> members)
{
    auto object = jsonNew(jsonObject);
    for (const auto& [name, on] : members)
        object->addMember(name, jsonBool(on ? 1 : 0));
    return object;
}

std::unique_ptr<zqJsonValue_C> icon(const wchar_t* fileName, int size, int anchorX, int anchorY)
{
    auto value = jsonNew();
    makeIconDescriptor(*value, kRelPath, fileName, size, size, anchorX, anchorY);
    return value;
}

// A name for an attribute value in single quotes.
std::wstring quotedAttribute(const CString& text)
{
    std::wstring escaped;
    appendHtmlEscaped(escaped, text.GetString());
    std::wstring out;
    // This pass has to come second: done first, the & of &#39; would itself be escaped. The name
    // day's & night's gives day&#39;s &amp; night&#39;s.
    for (wchar_t c : escaped)
        out += c == L'\'' ? std::wstring(L"&#39;") : std::wstring(1, c);
    return out;
}

// Merges into an existing target: files of the same name are overwritten, others stay. It works
// for a single file too. A failure can leave a partial copy, and *err is written on failure only.
bool copyTree(const fs::path& from, const fs::path& to, int* err)
{
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error && err)
        *err = error.value();
    return !error;
}
} // namespace

// With a value, text is the left side of an assignment and the value follows it as JSON; without
// one, text is the whole statement and brings its own semicolon. The statement keeps its own
// value, so later changes to the caller's do not reach the page.
void hxlHtmlSection_S::addStatement(const CString& text, const zqJsonValue_C* value)
{
    hxlHtmlStatement_S statement{text, nullptr};
    if (value)
    {
        statement.value = std::make_unique<zqJsonValue_C>();
        statement.value->assign(*value);
    }
    statements.push_back(std::move(statement));
}

void hxlHtmlSection_S::clear()
{
    cssRefs.clear();
    scriptRefs.clear();
    statements.clear();
    html.clear();
}

bool appendFileText(std::wstring& out, const CString& path)
{
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in)
    {
        out += L"<!-- can not open file! -->\r\n";
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The marks are cut off, since inside the page they would be stray characters. EF BB BF 61
    // gives "a"; bytes without a mark are read as UTF-8.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        out += plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        out += plat::utf8ToWide(std::string_view(bytes).substr(3));
    else
        out += plat::utf8ToWide(bytes);
    return true;
}

// The two roots serve different moments: embedded files are read from embedRoot while the page is
// built, linked ones are resolved from refRoot by the browser later. Both need a slash at their
// end, because the names are simply appended. embedViewer moves the lytebox script and style from
// linked to embedded.
void addMapPageAssets(hxlHtmlSection_S& head, const CString& embedRoot, const CString& refRoot, int languageIndex,
                      bool embedViewer)
{
    head.addScriptRef(embedRoot + L"web/js/gmap/stbl/" + mapLanguageFile(languageIndex), true);
    if (embedViewer)
        head.addScriptRef(embedRoot + L"web/js/imgctrl/lytebox.js", true);
    else
        head.addScriptRef(refRoot + L"web/js/imgctrl/lytebox.js", false);
    head.addScriptRef(refRoot + L"web/slider/js/range.js", false);
    head.addScriptRef(refRoot + L"web/slider/js/timer.js", false);
    head.addScriptRef(refRoot + L"web/slider/js/slider.js", false);
    head.addScriptRef(embedRoot + kMapPageScript, true);
    if (embedViewer)
        head.addCssRef(embedRoot + L"web/js/imgctrl/lytebox_preview.css", true);
    else
        head.addCssRef(refRoot + L"web/js/imgctrl/lytebox.css", false);
    head.addCssRef(refRoot + L"web/slider/css/luna/luna.css", false);
    head.addCssRef(embedRoot + L"web/css/obgmapview.css", true);
}

void addMapPageVariables(hxlHtmlSection_S& head, const zqJsonValue_C& option, const CString& productPath,
                         bool chinaMap)
{
    std::wstring product = L"gvsProductPath = '";
    appendJsStringBody(product, productPath.GetString());
    head.addStatement(L"gvoInitOption", &option);
    head.addStatement(CString(product + L"';"), nullptr);
    head.addStatement(L"gvnPoiType = 9;", nullptr);
    head.addStatement(L"gvnLineType = 11;", nullptr);
    if (chinaMap)
        head.addStatement(L"gvbChinaMap = true;", nullptr);
}

// The prefix becomes one folder name, which a failed export may remove with its contents, so it
// must not lead elsewhere. "Tour 1" passes; an empty text, "..", "a/b" and a text with a zero
// character do not.
bool isPlainPrefix(const CString& prefix)
{
    const std::wstring& text = prefix.str();
    return !text.empty() && text != L"." && text != L".." && text.find_first_of(L"/\\") == std::wstring::npos &&
           text.find(L'\0') == std::wstring::npos;
}

// The files folder has to exist already. The && stops at the first copy that fails, so *err
// belongs to that one. The pictures of imgctrl go in twice: inside the web tree and again as
// images.
bool copyHtmlExportAssets(const CString& filesFolder, const CString& programFolder, int* err)
{
    const fs::path program = fsPath(programFolder);
    const fs::path files = fsPath(filesFolder);
    return copyTree(program / "web", files / "web", err) &&
           copyTree(program / "web" / "js" / "imgctrl" / "images", files / "images", err) &&
           copyTree(program / plat::wideToUtf8(kLogo), files / plat::wideToUtf8(kLogo), err);
}

// Writes two pictures per photo and lists the file record once both are saved. A photo that fails,
// or has no record, is left out without failing the export, and the page is later built from what
// is in written.
void writeHtmlExportPhotos(const CString& filesFolder, const std::vector<CPhoto*>& photos, int photoSize,
                           utList_C& written)
{
    for (CPhoto* photo : photos)
    {
        if (!photo || !photo->getFileRecord())
            continue;
        const CString picture = withTrailingSlash(filesFolder) + photo->getExportName(L"p");
        const CString thumbnail = withTrailingSlash(filesFolder) + photo->getExportName(L"t");
        if (photo->saveResized(picture, photoSize) && photo->saveThumbnail(thumbnail))
            written.pushBack(photo->getFileRecord());
    }
}

hxlProjExportHtml_C::hxlProjExportHtml_C(hxlExportSettings_S* settings, utList_C* lines, utList_C* pois,
                                         utList_C* photoFiles)
    : hxlProjExport_C(settings, lines, pois, photoFiles)
{
}

// Embedded files become inline style or script blocks, the others links. The escaped path is for
// the page; the file itself is opened with ref.path as given. An embedded file that cannot be read
// still gets its block, and its path goes into m_missing.
void hxlProjExportHtml_C::writeRefs(std::wstring& out, const std::vector<hxlHtmlFileRef_S>& refs, bool css)
{
    for (const hxlHtmlFileRef_S& ref : refs)
    {
        std::wstring path;
        appendHtmlEscaped(path, ref.path.GetString());
        if (ref.embed)
        {
            out += (css ? L"<!-- embedded CSS file from \"" : L"<!-- embedded JSS file from \"") + path +
                   L"\" -->\r\n<!-- START HERE -->\r\n";
            out += css ? L"<style type=\"text/css\">  \r\n" : L"<script  type=\"text/javascript\">\r\n";
            if (!appendFileText(out, ref.path))
                m_missing.push_back(ref.path);
            out += css ? L"</style> \r\n" : L"</script>\r\n";
            out += L"<!-- END HERE -->\r\n";
        }
        else if (css)
            out += L"<style type=\"text/css\">  \r\n\t@import url(\"" + path + L"\"); \r\n</style> \r\n";
        else
            out += L"<script src=\"" + path + L"\" type=\"text/javascript\"></script>\r\n";
    }
}

void hxlProjExportHtml_C::writeStatements(std::wstring& out, const std::vector<hxlHtmlStatement_S>& statements)
{
    for (const hxlHtmlStatement_S& statement : statements)
    {
        out += statement.text.str();
        // jsonForScript keeps a value such as a track name containing "</script>" from ending the
        // block.
        if (statement.value)
            out += L" = " + jsonForScript(statement.value->toString(true)) + L";";
        out += L"\n";
    }
}

std::wstring hxlProjExportHtml_C::buildPage()
{
    m_missing.clear();
    std::wstring out;
    // No XHTML doctype or namespace: browsers that take a local file's type from its content would
    // read the page as XML, and its scripts ("<", "&&") and bare meta tags stop such a page dead.
    out += L"<!DOCTYPE html>\r\n"
           L"<!-- saved from url=(0014)about:internet -->\r\n"
           L"<html>\r\n"
           L"<head>\r\n"
           L"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\r\n"
           L"<meta http-equiv=\"X-UA-Compatible\" content=\"IE=11,chrome=1\">\r\n"
           L"<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge,chrome=1\">\r\n"
           L"<title></title>\r\n";
    writeRefs(out, head.cssRefs, true);
    writeRefs(out, head.scriptRefs, false);
    out += L"<script type=\"text/javascript\">\r\n//<![CDATA[\r\nvar gvoaMarkers = [";
    const bool china = m_pSettings->chinaMap != 0;
    const std::wstring folder = m_pSettings->filesFolder.c_str();
    bool any = false;
    std::wstring object;
    // The array ends with a null pointer, and a null array counts as empty. The comma is written
    // before an entry once one has been written, so a skipped object leaves no gap: if the first
    // of three fails, the text is the second, a comma and the third.
    for (hxlPOI_C** poi = poiArray(); poi && *poi; ++poi)
    {
        object.clear();
        if (!hxlPoiToJsObject(*poi, object, folder.c_str(), china, m_pSettings->mode, m_pPhotoFiles))
            continue;
        out += any ? L",\n" : L"\n";
        out += object;
        any = true;
    }
    out += L"];\r\nvar gvoaLines = [";
    any = false;
    for (hxlLine_C** line = lineArray(); line && *line; ++line)
    {
        object.clear();
        if (!hxlLineToJsObject(*line, object, china, true))
            continue;
        out += any ? L",\r\n" : L"\r\n";
        out += object;
        any = true;
    }
    out += L"];\r\n";
    writeStatements(out, head.statements);
    out += L"//]]>\r\n</script>\r\n</head>\r\n<body>\r\n";
    writeRefs(out, body.cssRefs, true);
    writeRefs(out, body.scriptRefs, false);
    if (!body.statements.empty())
    {
        out += L"<script type=\"text/javascript\">\r\n//<![CDATA[\r\n";
        writeStatements(out, body.statements);
        out += L"//]]>\r\n</script>\r\n";
    }
    // Goes in as it is, so whoever fills it must have escaped the names in it.
    out += body.html;
    out += L"</body>\r\n</html>";
    return out;
}

bool hxlProjExportHtml_C::exportFile()
{
    m_nWriteError = 0;
    return saveMapPageText(CString(m_pSettings->outputPath.c_str()), buildPage(), false, &m_nWriteError);
}

bool exportProjectHtml(hxlDoc_C* doc, const HtmlExportRequest_S& request, CString* failure)
{
    // The plain name goes into the page's links, so the page and the folder can be moved together;
    // the full path is for writing. Prefix "tour" gives tour.files.
    const CString filesName = request.prefix + L".files";
    const CString filesFolder = withTrailingSlash(request.folder) + filesName;
    bool madeFolder = false;
    // A page that could not be written leaves no files folder this export made without it.
    const auto fail = [&](const CString& path, int err) {
        if (failure)
            *failure = fileWriteFailureText(path, err);
        std::error_code ignored;
        // Captured by reference, so the lambda sees the value set further down.
        if (madeFolder)
            fs::remove_all(fsPath(filesFolder), ignored);
        return false;
    };
    if (!isPlainPrefix(request.prefix))
        return fail(filesFolder, EINVAL);
    std::error_code error;
    // create_directory gives false without an error when the folder is there already. madeFolder
    // then stays false, and a failure leaves that older folder in place, with whatever was copied
    // over it.
    madeFolder = fs::create_directory(fsPath(filesFolder), error);
    if (error)
        return fail(filesFolder, error.value());
    int copyError = 0;
    if (!copyHtmlExportAssets(filesFolder, request.programFolder, &copyError))
        return fail(filesFolder, copyError);

    hxlExportSettings_S settings(2);
    // The page is written to fileName as given, without folder in front. Its links are relative,
    // so fileName has to lie in folder for them to work.
    settings.outputPath = request.fileName.GetString();
    settings.filesFolder = filesName.GetString();
    settings.chinaMap = request.chinaMap ? 1 : 0;
    settings.encodedLines = 1;

    utList_C allLines;
    utList_C* lines = request.lines;
    // A null list asks the document for its lines; an empty one means no lines. Without a document
    // the null case gives no lines either.
    if (!lines)
    {
        if (doc)
            doc->listLines(allLines, nullptr, true);
        lines = &allLines;
    }
    utList_C pois;
    zqJsonValue_C trackTypes(jsonArray);
    for (utListNode_S* it = lines->headPosition(); it;)
    {
        auto* line = static_cast<hxlLine_C*>(lines->getNext(it));
        // A line without a track still goes to the page's line list, but adds no type entry and no
        // points of interest.
        CSportTrack* track = CSportTrack::findTrackByLineObject(line);
        if (!track)
            continue;
        auto mapping = jsonNew(jsonObject);
        mapping->addMember(L"trackName", jsonNew(track->getName().GetString()));
        mapping->addMember(L"type", jsonNew(track->getSportType()));
        trackTypes.append(std::move(mapping));
        track->getPOIs(pois);
    }
    utList_C photoFiles;
    writeHtmlExportPhotos(filesFolder, request.photos, request.photoSize, photoFiles);

    zqJsonValue_C option(jsonObject);
    option.addMember(L"mapType", jsonNew(0));
    option.addMember(L"mapBigControl", jsonBool(1));
    option.addMember(L"mapOverview", jsonBool(1));
    option.addMember(L"callByReload", jsonBool(0));
    zqGeoBox_C bounds;
    const bool hasData = lines->count() > 0 || pois.count() > 0 || photoFiles.count() > 0;
    if (doc && hasData && doc->getBounds(bounds))
    {
        // Fitted to the project rather than to whatever view the shared projection last showed.
        const int zoom = CMapZoomProj::getInstance()->fitZoom(bounds.min.lon, bounds.max.lon, bounds.min.lat,
                                                              bounds.max.lat, 1024, 768);
        option.addMember(L"zoomLevel", jsonNew(zoom));
        option.addMember(L"startLat", jsonNew((bounds.min.lat + bounds.max.lat) * 0.5));
        option.addMember(L"startLon", jsonNew((bounds.min.lon + bounds.max.lon) * 0.5));
    }
    else
    {
        // The box may have been changed by a getBounds call that returned false.
        bounds = zqGeoBox_C();
        option.addMember(L"zoomLevel", jsonNew(2));
        option.addMember(L"startLat", jsonNew(45));
        option.addMember(L"startLon", jsonNew(10));
    }
    option.addMember(L"minLon", jsonNew(bounds.min.lon));
    option.addMember(L"minLat", jsonNew(bounds.min.lat));
    option.addMember(L"maxLat", jsonNew(bounds.max.lat));
    option.addMember(L"maxLon", jsonNew(bounds.max.lon));
    option.addMember(L"tBar", flags({{L"funcReload", false}, {L"funcSlideShow", true}, {L"funcAddPOI", false}}));
    option.addMember(L"poiCmd", flags({{L"funcEdit", false}, {L"funcSaveAsTarget", false}}));
    option.addMember(L"sBar", jsonBool(0));
    option.addMember(L"ie6Mht", jsonBool(request.preview ? 1 : 0));
    option.addMember(L"iconPosOpt", icon(L"locate.png", 32, 24, 25));
    option.addMember(L"trackTypeMappingAry", jsonNew(jsonArray));
    option.member(L"trackTypeMappingAry")->assign(trackTypes);
    auto iconTypes = jsonNew();
    buildPoiIconArray(*iconTypes, kRelPath);
    option.addMember(L"iconTypeAryOpt", std::move(iconTypes));
    option.addMember(L"iconLineOpt", icon(L"line_flag.png", 32, 12, 28));
    option.addMember(L"iconMinimapPoiOpt", icon(L"line_start.png", 16, 8, 8));
    auto logo = jsonNew(jsonObject);
    logo->addMember(L"imgURL", jsonNew((filesName + L"/" + kLogo).GetString()));
    logo->addMember(L"imgAlt", jsonNew(L"Created by Kelvra Wandrelog"));
    logo->addMember(L"width", jsonNew(16));
    logo->addMember(L"height", jsonNew(16));
    logo->addMember(L"url", jsonNew(request.siteUrl.GetString()));
    option.addMember(L"logo", std::move(logo));

    // The page works from pointers to the settings and lists, so these locals have to stay as they
    // are until exportFile is done.
    hxlProjExportHtml_C page(&settings, lines, &pois, &photoFiles);
    const CString program = withTrailingSlash(request.programFolder);
    // The & signs are plain here because writeRefs escapes them. keyText is appended as it stands
    // and so has to start with &key= itself.
    if (!request.libraryUrl.IsEmpty())
        page.head.addScriptRef(request.libraryUrl + L"?file=api&oe=ISO-8859-1&v=2.140" +
                                   (request.keyText.IsEmpty() ? CString(L"&key=none") : request.keyText),
                               false);
    // Embedded files are read from the program folder, not from the copies; linked ones use the
    // copies, by relative name.
    addMapPageAssets(page.head, program, filesName + L"/", request.languageIndex, request.preview);
    addMapPageVariables(page.head, option, filesName + L"/", request.chinaMap);
    page.head.addStatement(L"gApJsCtrl = false;", nullptr);
    page.head.addStatement(L"window.onload = mapMain;", nullptr);
    // initLayout runs while the body is read, before the load event starts mapMain.
    page.body.addStatement(L"initLayout();", nullptr);
    // Set by assignment, so it has to come before the preloads, which append.
    page.body.html = kNoScriptHtml;
    if (request.preview)
    {
        appendPreviewPreloads(page.body.html, filesName);
        // For id 12 the pair is t12.jpg and p12.jpg, which must match the names getExportName gave
        // when the files were written. photoFiles holds just the photos with both files.
        for (utListNode_S* it = photoFiles.headPosition(); it;)
        {
            const auto* record = static_cast<hxlFile_C*>(photoFiles.getNext(it));
            const std::wstring id = std::to_wstring(record->getId());
            const std::wstring folder = quotedAttribute(filesName);
            page.body.html += L"<img  src='" + folder + L"/t" + id + L".jpg'>\n";
            page.body.html += L"<img style='display:none;' src='" + folder + L"/p" + id + L".jpg'>\n";
        }
    }
    if (!page.exportFile())
        return fail(request.fileName, page.writeError());
    return true;
}

HtmlExportRequest_S htmlExportOptions()
{
    // Fills what comes from the program and its settings. Folder, file name, prefix, lines and
    // photos are the caller's to add; keyText and preview keep the defaults of the struct.
    HtmlExportRequest_S request;
    request.programFolder = getHxlLib().getProgramFolder();
    request.libraryUrl = g_GetMapLibraryUrl();
    request.siteUrl = CRegistrySetting::g_GetWebSiteAddress();
    request.chinaMap = CRegistrySetting::g_GetUseChinaGoogleMap();
    request.languageIndex = getMapLanguageIndex();
    return request;
}

// Adds image tags for pictures the page may need later; browsers fetch an image even when it is
// hidden. The paths lie in the files folder that copyHtmlExportAssets filled and sit in single
// quotes, hence quotedAttribute.
void appendPreviewPreloads(std::wstring& html, const CString& filesName)
{
    const std::wstring name = quotedAttribute(filesName);
    static const wchar_t* const icons[] = {
        L"add_poi.png", L"arrow_location.png", L"camera.png",       L"destination.png", L"inout.png",
        L"line_end.png", L"line_flag.png",     L"line_start.png",   L"locate.png",      L"media.png",
        L"push_to_log.png", L"refresh.png",    L"select.png",       L"show.png",        L"user_create.png",
        L"scenic_area1.png", L"zoo2.png"};
    for (const wchar_t* icon : icons)
        html += L"<img style='display:none;' src='" + name + L"/" + kRelPath + icon + L"'>\n";
    for (const wchar_t* slider : {L"/web/slider/play.png", L"/web/slider/pause.png"})
        html += L"<img style='display:none;' src='" + name + slider + L"'>\n";
    html += L"<img src='" + name + L"/" + kRelPath + L"blocked.png'>\n";
    html += L"<img style='display:none;' src='" + name + L"/" + kLogo + L"'>\n";
}

CString makeTempHtmlFolder()
{
    // A fresh private folder rather than a guessable name in a shared one: the browser trusts
    // pages in this run's own work folders only.
    return makeTempWorkFolder("HTM");
}

hxlLine_C* hxlCreateLineGroup(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, hxlMap_C* map)
{
    // Gives null and creates nothing without a document or its database; name, type and map go on
    // unchecked.
    if (!doc || !doc->getDb())
        return nullptr;
    return doc->getDb()->createLine(HXL_LINE, name, type, nullptr, nullptr, map, 1);
}
