/*
 * Prepares the chosen lines and points of interest for the exporters and runs the KML export. The
 * base class turns the lists into null-terminated arrays on request; the KML class passes the
 * lists themselves on, together with the paths from the settings.
 */
#include "hxlProjExport.h"

#include "ProjKmlExport.h"
#include "hxlLine.h"
#include "zqUserProject.h"

#include "utList.h"

#include <algorithm>

hxlProjExport_C::hxlProjExport_C(hxlExportSettings_S* settings, utList_C* lines, utList_C* pois,
                                 utList_C* photoFiles)
    : m_pSettings(settings), m_pLines(lines), m_pPOIs(pois), m_pPhotoFiles(photoFiles)
{
}

hxlPOI_C** hxlProjExport_C::poiArray()
{
    m_poiArray.clear();
    if (m_pPOIs)
        for (utListNode_S* pos = m_pPOIs->headPosition(); pos;)
            m_poiArray.push_back(static_cast<hxlPOI_C*>(m_pPOIs->getNext(pos)));
    m_poiArray.push_back(nullptr);
    return m_poiArray.data();
}

hxlLine_C** hxlProjExport_C::lineArray()
{
    m_lineArray.clear();
    if (m_pLines)
        for (utListNode_S* pos = m_pLines->headPosition(); pos;)
            m_lineArray.push_back(static_cast<hxlLine_C*>(m_pLines->getNext(pos)));
    // Lines that compare equal keep their list order. The terminator is added only after the sort,
    // so the comparison never receives it.
    std::stable_sort(m_lineArray.begin(), m_lineArray.end(),
                     [](hxlLine_C* a, hxlLine_C* b) { return compareLinesByTime(a, b) < 0; });
    m_lineArray.push_back(nullptr);
    // The pointer is good only until the next call, which refills the same vector.
    return m_lineArray.data();
}

hxlProjExportKML_C::hxlProjExportKML_C(zqUserProject_C* project, hxlExportSettings_S* settings, utList_C* lines,
                                       utList_C* pois, utList_C* photoFiles)
    : hxlProjExport_C(settings, lines, pois, photoFiles), m_pProject(project)
{
}

bool hxlProjExportKML_C::exportFile()
{
    if (!m_pSettings)
        return false;
    // Without a project the export still runs, with a null document.
    hxlDoc_C* doc = m_pProject ? m_pProject->getDoc() : nullptr;
    return projExportKmlSelection(doc, m_pSettings->outputPath.c_str(), m_pSettings->filesFolder.c_str(),
                                  m_pSettings->iconPrefix.c_str(), m_pLines, m_pPOIs, m_pPhotoFiles);
}
