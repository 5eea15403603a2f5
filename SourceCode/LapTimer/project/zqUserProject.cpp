/*
 * Builds the two file paths of a project folder, then either parses the existing project file or
 * writes a new one, and finally opens the database through a fresh document. open and create share
 * this sequence and its ending: success sets the open state, failure drops the document, releases
 * the string pool and keeps the error code. With the pool gone, later open or create calls fail at
 * once, and reset does not bring it back. The exports pass the open document to the caller's
 * exporter.
 */
#include "zqUserProject.h"

#include "UserProjectExport.h"

#include "zqProjectElement.h"
#include "zqProjectXmlReader.h"
#include "zqStrPool.h"
#include "zqTextBuffer.h"
#include "zqUniFile.h"

#include "hxlDoc.h"

zqUserProject_C::zqUserProject_C() : m_pPool(std::make_unique<zqStrPool_C>(kPoolBlockBytes)) {}

zqUserProject_C::~zqUserProject_C()
{
    // m_strLog is declared after m_pDoc and would be destroyed before it, although the document
    // was handed the log's address; dropping the document first avoids that.
    dropDocument();
}

void zqUserProject_C::dropDocument()
{
    m_pDoc.reset();
}

void zqUserProject_C::reset()
{
    m_strLog.clear();
    m_nState = stateNone;
    m_nLanguage = 0;
    m_nLastError = 0;
    // Both paths point into the pool that is replaced below, so they must not outlive it.
    m_pProjectFile = nullptr;
    m_pDbPath = nullptr;
    dropDocument();
    if (m_pPool)
        m_pPool = std::make_unique<zqStrPool_C>(kPoolBlockBytes);
}

bool zqUserProject_C::isOpen() const
{
    return m_nState == stateOpen && m_pDoc && m_pDoc->isOpen();
}

bool zqUserProject_C::setPaths(const wchar_t* folder, int* error)
{
    if (!folder || !*folder || !m_pPool)
    {
        *error = errOpenInit;
        return false;
    }
    zqString_C base(folder);
    base.setTrailingBackslash(false);
    zqString_C projectFile(base);
    projectFile.append(L"obuser.obx");
    zqString_C dbPath(base);
    dbPath.append(L"obuser.poi");
    // The texts are interned because projectFile and dbPath are local strings that end with this
    // call.
    m_pProjectFile = m_pPool->intern(projectFile.c_str());
    m_pDbPath = m_pPool->intern(dbPath.c_str());
    return true;
}

// Refuses when no path is set or when the language index lies outside the name table it is used on
// below: with 12 names, 0 to 11 pass and 12 is refused. The three attributes written are those the
// reader's document table lists, so both have to change together.
bool zqUserProject_C::writeProjectFile()
{
    if (!m_pProjectFile || m_nLanguage < 0 || m_nLanguage >= zqProjectElement_C::kLanguageCount)
        return false;
    zqTextBuffer_C text;
    text.append(L"<obPROJECT\n");
    text.append(L"    name=\"obuser\"\n");
    text.append(L"    language=\"");
    text.append(zqProjectElement_C::kLanguageNames[m_nLanguage]);
    text.append(L"\"\n");
    text.append(L"    poi=\"obuser.poi\"\n");
    text.append(L"    >\n");
    text.append(L"\n");
    text.append(L"</obPROJECT>\n");
    return text.saveToFile(m_pProjectFile, zqUniFile_C::encUtf16le);
}

bool zqUserProject_C::generateDb()
{
    // The old document is released before the new one is constructed; the assignment alone would
    // build the second while the first still exists.
    dropDocument();
    m_pDoc = std::make_unique<hxlDoc_C>(&m_strLog);
    return m_pDbPath && m_pDoc->openDb(m_pDbPath);
}

hxlDoc_C* zqUserProject_C::open(const wchar_t* folder)
{
    if (m_nState == stateOpen)
        reset();
    int error = 0;
    if (!m_pPool || !setPaths(folder, &error))
    {
        // Set here as well, because setPaths is not called when the pool is missing.
        error = errOpenInit;
        m_strLog = L"Error: init project failed. \n";
    }
    else
    {
        // The reader works on the pool and is local to this branch, so it is gone before the pool
        // is released on failure below.
        zqProjectXmlReader_C reader(m_pPool.get(), &m_strLog);
        zqProjectElement_C element;
        const bool parsed = reader.parseFile(m_pProjectFile);
        if (!parsed || !element.read(reader.getRoot()))
        {
            m_strLog.append(L"Error: failed to parse. \n");
            error = errParse;
        }
        else
        {
            m_nLanguage = element.m_nLanguage;
            m_strLog.append(L" Generate DB ... \n");
            if (!generateDb())
            {
                error = errDatabase;
                m_strLog.append(L"Error: failed to generate DB. \n");
            }
        }
    }
    if (error != 0)
    {
        // m_pDoc is null after this, so the common return below yields null on failure.
        dropDocument();
        m_pPool.reset();
        m_nState = stateFailed;
    }
    else
    {
        m_strLog.append(L"Open successfully. \n");
        m_nState = stateOpen;
    }
    m_nLastError = error;
    return m_pDoc.get();
}

hxlDoc_C* zqUserProject_C::create(const wchar_t* folder, int language)
{
    // reset has to come before the language is stored, because it sets m_nLanguage back to 0.
    if (m_nState == stateOpen)
        reset();
    int error = 0;
    m_nLanguage = language;
    if (!m_pPool || !setPaths(folder, &error) || !writeProjectFile())
    {
        // Replaces the code setPaths may have set, so a create that fails this early reports
        // errCreateInit.
        error = errCreateInit;
    }
    else
    {
        m_strLog.append(L" Create DB ... \n");
        if (!generateDb())
        {
            error = errDatabase;
            m_strLog.append(L"Error: failed to create DB. \n");
        }
    }
    if (error != 0)
    {
        dropDocument();
        m_pPool.reset();
        m_nState = stateFailed;
    }
    else
    {
        m_strLog.append(L"Create successfully. \n");
        m_nState = stateOpen;
    }
    m_nLastError = error;
    return m_pDoc.get();
}

// The && binds tighter than the ?:, so the exporter call, with m_pDoc.get() among its arguments,
// is evaluated only when the project is open and an exporter was handed. The macro returns from
// the enclosing method.
#define LAPMIRA_FORWARD_EXPORT(call)                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        return isOpen() && exporter ? exporter->call : false;                                                \
    } while (0)

bool zqUserProject_C::exportKml(userProjectExport_V* exporter, const wchar_t* path,
                                const wchar_t* photoPrefix, const wchar_t* iconPrefix)
{
    LAPMIRA_FORWARD_EXPORT(exportKml(m_pDoc.get(), path, photoPrefix, iconPrefix));
}

bool zqUserProject_C::exportTracksKml(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                                      bool wayPoints, bool levelFilter, bool timeStamps, int* err)
{
    LAPMIRA_FORWARD_EXPORT(
        exportTracksKml(m_pDoc.get(), path, lines, wayPoints, levelFilter, timeStamps, err));
}

bool zqUserProject_C::exportGpx(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                                utList_C& pois, hxlValueDef_C* descField, hxlValueDef_C* extField,
                                int flavour, int asRoutes, bool visibleOnly, int* err)
{
    LAPMIRA_FORWARD_EXPORT(exportGpx(m_pDoc.get(), path, lines, pois, descField, extField, flavour, asRoutes,
                                     visibleOnly, 0, err));
}

bool zqUserProject_C::exportNmea(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                                 int* err)
{
    LAPMIRA_FORWARD_EXPORT(exportNmea(m_pDoc.get(), path, lines, err));
}

bool zqUserProject_C::exportTrackPoints(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                                        int* err)
{
    LAPMIRA_FORWARD_EXPORT(exportTrackPoints(m_pDoc.get(), path, lines, err));
}

bool zqUserProject_C::exportPcx5(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                                 int* err)
{
    LAPMIRA_FORWARD_EXPORT(exportPcx5(m_pDoc.get(), path, lines, err));
}

bool zqUserProject_C::exportCsv(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                                int zoneMinutes, int* err)
{
    LAPMIRA_FORWARD_EXPORT(exportCsv(m_pDoc.get(), path, lines, zoneMinutes, err));
}

bool zqUserProject_C::exportCsvRcr(userProjectExport_V* exporter, const wchar_t* path, utList_C& lines,
                                   int zoneMinutes, int* err)
{
    LAPMIRA_FORWARD_EXPORT(exportCsvRcr(m_pDoc.get(), path, lines, zoneMinutes, err));
}

#undef LAPMIRA_FORWARD_EXPORT
