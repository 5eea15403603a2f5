#include "hxlProjExport.h"

#include "ProjKmlExport.h"
#include "hxlLine.h"
#include "zqUserProject.h"

#include "utList.h"

#include <algorithm>
#include <vector>

hxlProjExport_C::hxlProjExport_C(hxlExportSettings_S* settings, utList_C* lines, utList_C* pois,
                                 utList_C* photoFiles)
    : m_pSettings(settings), m_pLines(lines), m_pPOIs(pois), m_pPhotoFiles(photoFiles)
{
}

hxlProjExport_C::~hxlProjExport_C()
{
    delete[] m_pOwnedA;
    delete[] m_pOwnedB;
}

hxlPOI_C** hxlProjExport_C::poiArray()
{
    delete[] m_pOwnedA;
    const int n = m_pPOIs ? m_pPOIs->count() : 0;
    m_pOwnedA = new hxlPOI_C*[static_cast<size_t>(n) + 1];
    int i = 0;
    if (m_pPOIs)
        for (utListNode_S* pos = m_pPOIs->headPosition(); pos;)
            m_pOwnedA[i++] = static_cast<hxlPOI_C*>(m_pPOIs->getNext(pos));
    m_pOwnedA[i] = nullptr;
    return m_pOwnedA;
}

hxlLine_C** hxlProjExport_C::lineArray()
{
    delete[] m_pOwnedB;
    std::vector<hxlLine_C*> lines;
    if (m_pLines)
        for (utListNode_S* pos = m_pLines->headPosition(); pos;)
            lines.push_back(static_cast<hxlLine_C*>(m_pLines->getNext(pos)));
    std::stable_sort(lines.begin(), lines.end(),
                     [](hxlLine_C* a, hxlLine_C* b) { return compareLinesByTime(a, b) < 0; });
    m_pOwnedB = new hxlLine_C*[lines.size() + 1];
    std::copy(lines.begin(), lines.end(), m_pOwnedB);
    m_pOwnedB[lines.size()] = nullptr;
    return m_pOwnedB;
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
    hxlDoc_C* doc = m_pProject ? m_pProject->getDoc() : nullptr;
    return projExportKmlSelection(doc, m_pSettings->outputPath.c_str(), m_pSettings->filesFolder.c_str(),
                                  m_pSettings->iconPrefix.c_str(), m_pLines, m_pPOIs, m_pPhotoFiles);
}
