/*
 * Holds the snapshot a report page renders from and the path its commands take back. takeOver()
 * fills the snapshot, buildPage() turns it into text, and handleJsCommand() passes a returning
 * "cmd:" URL to runCommand() only while isCurrent() holds. The model's arrays are borrowed
 * pointers, so they are usable only as long as the model keeps them.
 */
#include "ReportPage.h"

#include "LangString.h"
#include "LapAnalysisData.h"
#include "SessListDb.h"
#include "hxlNotifyRegistry.h"

#include <cstdint>

// Without an analysis only the session, the unit and its texts change; the other fields keep their
// values, and isCurrent() is false.
void CReportPage::takeOver(SessList_S* session, CLapAnalysisData* analysis)
{
    m_pSession = session;
    m_pAnalysis = analysis;
    m_nUnit = unitOf(session);
    m_strSpeedUnit = m_nUnit == 0 ? L"km/h" : L"mph";
    m_strDistUnit = m_nUnit == 0 ? L"m" : L"ft";
    if (analysis == nullptr)
        return;
    m_pComp1Info = nullptr;
    m_pComp2Info = nullptr;
    if (CSessListDb* list = CSessListDb::getInstance())
        list->getCompareInfos(&m_pComp1Info, &m_pComp2Info);
    m_pRefLap = analysis->getSelectedLap(&m_nRefSessId, &m_nRefLapId, &m_nSplitCount);
    m_pLaps[0] = analysis->getLaps();
    m_pLaps[1] = analysis->getCompareLaps1();
    m_pLaps[2] = analysis->getCompareLaps2();
    m_pSectors[0] = analysis->getSectors();
    m_pSectors[1] = analysis->getCompareSectors1();
    m_pSectors[2] = analysis->getCompareSectors2();
    m_pSplits[0] = analysis->getSplits();
    m_pSplits[1] = analysis->getCompareSplits1();
    m_pSplits[2] = analysis->getCompareSplits2();
    for (int s = 0; s < 3; ++s)
    {
        m_nLapCounts[s] = analysis->getLapCount(s);
        m_nSplitRows[s] = analysis->getSplitRowCount(s);
    }
    m_pRefSectors = analysis->getSelectedLapSectors();
    m_pRefSplits = analysis->getSelectedLapSplits();
    m_pLapExtremes = &analysis->getLapExtremes();
    // Comes last so that an override can rely on the shared fields.
    readModel(*analysis);
}

// Lifts the hiding just for this build, then restores the user's choice.
CString CReportPage::exportHtml()
{
    const bool hide = m_bHideIgnored;
    m_bHideIgnored = false;
    CString text = buildPage();
    m_bHideIgnored = hide;
    return text;
}

bool CReportPage::zoomIn()
{
    // Testing the next step keeps the limit reachable: 120 goes to 130, and 130 is refused.
    if (m_nZoom + kZoomStep > kZoomMax)
        return false;
    m_nZoom += kZoomStep;
    return true;
}

bool CReportPage::zoomOut()
{
    if (m_nZoom - kZoomStep < kZoomMin)
        return false;
    m_nZoom -= kZoomStep;
    return true;
}

bool CReportPage::handleJsCommand(const CString& url)
{
    const std::vector<CString> tokens = splitCommandTokens(url);
    if (tokens.empty() || tokens[0] != L"cmd")
        return false;
    if (isCurrent())
        runCommand(tokens);
    return true;
}

bool CReportPage::isCurrent() const
{
    return m_pSession != nullptr && m_pAnalysis != nullptr && m_pAnalysis->sessionId() == m_pSession->id;
}

int CReportPage::sessionIdOfSlot(int slot) const
{
    if (slot == 0)
        return m_pSession ? m_pSession->id : 0;
    const CompareSessInfo_S* info = slot == 1 ? m_pComp1Info : m_pComp2Info;
    return info ? info->sessId : 0;
}

CString CReportPage::noLapsBody()
{
    return L"<SPAN style=\"FONT-WEIGHT: bold\">" + lang(611) + L"</SPAN> \n";
}

CString CReportPage::lang(int id)
{
    CString s;
    loadLangString(id, s);
    return s;
}

CString CReportPage::fixed2(double v)
{
    CString s;
    s.Format(L"%.2f", v);
    return s;
}

// The minus sign comes from the number itself. Only an exact zero gives no text; 0.004 gives "
// (+0.00)".
CString CReportPage::signedDiff(double d)
{
    if (d > 0)
        return L" (+" + fixed2(d) + L")";
    if (d < 0)
        return L" (" + fixed2(d) + L")";
    return CString();
}

std::vector<CString> splitCommandTokens(const CString& url)
{
    std::vector<CString> tokens;
    const std::wstring& s = url.str();
    size_t pos = 0;
    while (pos < s.size())
    {
        const size_t start = s.find_first_not_of(L':', pos);
        if (start == std::wstring::npos)
            break;
        size_t end = s.find(L':', start);
        if (end == std::wstring::npos)
            end = s.size();
        // Each token is non-empty, so a trailing ':' adds nothing.
        tokens.emplace_back(s.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

int commandTokenInt(const CString& token)
{
    const std::wstring& s = token.str();
    size_t i = s.find_first_not_of(L" \t");
    if (i == std::wstring::npos)
        return 0;
    long long v = 0;
    // Stopping once v reaches INT32_MAX keeps the 64-bit value from overflowing; 99999999999
    // returns 2147483647. A sign is no digit, so "-5" gives 0.
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9' && v < INT32_MAX; ++i)
        v = v * 10 + (s[i] - L'0');
    return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

bool runGoToMapCommand(const std::vector<CString>& tokens, const std::function<void()>& selectMapButton)
{
    // The size is checked first, so the indexes up to 4 exist.
    if (tokens.size() != 5 || tokens[1] != L"goToMap")
        return false;
    // tokens[3] is the separating comma and is skipped.
    int32_t data[3] = {2, commandTokenInt(tokens[2]), commandTokenInt(tokens[4])};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_GOTO_MAP, data);
    if (selectMapButton)
        selectMapButton();
    return true;
}
