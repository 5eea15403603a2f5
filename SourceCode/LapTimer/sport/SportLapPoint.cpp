/*
 * Keeps a gate's type, ends and heading in members and mirrors them as text in the named fields of
 * its point of interest. The constructor loads the members from those fields, and the setters
 * update member and field together, so getters other than getPosition answer without the stored
 * point.
 */
#include "SportLapPoint.h"

#include "LocaleScopeC.h"

#include "hxlPOI.h"
#include "zqGeoPoint.h"

#include <cwchar>

namespace
{
const wchar_t* const kTypeName = L"LapPointTypeName";
}

CSportLapPoint::CSportLapPoint(hxlPOI_C* poi) : CSportValueObj(kTypeName, poi)
{
    if (m_pPOI)
    {
        // Text without digits reads as 0, which is LAP_START_FINISH.
        m_nLapType =
            static_cast<int>(std::wcstol(getFieldText(L"LapPointFieldLapType").GetString(), nullptr, 10));
        getFieldPair(L"POSITION1", m_dLat1, m_dLon1);
        getFieldPair(L"POSITION2", m_dLat2, m_dLon2);
        const CString heading = getFieldText(L"BCN_HEADING");
        m_dHeading = heading.IsEmpty() ? 0 : std::wcstod(heading.GetString(), nullptr);
    }
    registerObject();
}

void CSportLapPoint::setLapType(int type)
{
    m_nLapType = type;
    CString text;
    text.Format(L"%d", type);
    setFieldText(L"LapPointFieldLapType", text);
}

void CSportLapPoint::setGate(double lat1, double lon1, double lat2, double lon2)
{
    m_dLat1 = lat1;
    m_dLon1 = lon1;
    m_dLat2 = lat2;
    m_dLon2 = lon2;
    {
        LocaleScopeC c;
        setFieldPair(L"POSITION1", lat1, lon1);
        setFieldPair(L"POSITION2", lat2, lon2);
    }
    // Longitude goes first here, unlike in the fields. The heading is left as it was.
    if (m_pPOI)
        m_pPOI->setPosition(zqGeoPoint_C((lon1 + lon2) / 2, (lat1 + lat2) / 2, -5000));
}

void CSportLapPoint::getGateEnds(double& lat1, double& lon1, double& lat2, double& lon2) const
{
    lat1 = m_dLat1;
    lon1 = m_dLon1;
    lat2 = m_dLat2;
    lon2 = m_dLon2;
}

void CSportLapPoint::setHeading(double degrees)
{
    m_dHeading = degrees;
    CString text;
    {
        LocaleScopeC c;
        text.Format(L"%f", degrees);
    }
    setFieldText(L"BCN_HEADING", text);
}

bool CSportLapPoint::getPosition(double& lat, double& lon) const
{
    // lat and lon stay unwritten on false.
    if (!m_pPOI)
        return false;
    lat = m_pPOI->getLatitude();
    lon = m_pPOI->getLongitude();
    return true;
}
