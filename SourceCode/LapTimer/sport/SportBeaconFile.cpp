#include "SportBeaconFile.h"

#include "SportLapPoint.h"
#include "SportProjMgr.h"

#include "LocaleScopeC.h"

#include "Platform/Utf.h"
#include "hxlFolderScan.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"
#include "utList.h"

#include <filesystem>
#include <fstream>

CString userBeaconFolder()
{
    const CString trackMap = joinPath(getHxlLib().getDataFolder(), L"TrackMap", false);
    const CString folder = joinPath(trackMap, L"MyBeacon", false);
    std::error_code ec;
    std::filesystem::create_directory(plat::wideToUtf8(trackMap.str()), ec);
    std::filesystem::create_directory(plat::wideToUtf8(folder.str()), ec);
    return folder;
}

bool writeTempBeaconFile()
{
    const CString folder = userBeaconFolder();
    if (folder.IsEmpty())
        return false;
    CString text;
    {
        // The numbers are read back with "%lf" whatever the user's locale.
        LocaleScopeC c;
        for (CSportLapPoint* point : CSportProjMgr::getInstance()->getLapPoints())
        {
            if (point->getLapType() == 5)
            {
                hxlLine_C* line = nullptr;
                if (hxlPOI_C* poi = point->getPOI())
                {
                    utList_C vias;
                    if (poi->listReferringViaPoints(vias) > 0)
                        if (hxlWayPoint_C* wp =
                                static_cast<hxlViaPoint_C*>(vias.headPosition()->item)->getWayPoint())
                            line = wp->getLine();
                }
                if (!line)
                    continue;
                int count = 0;
                for (hxlWayPoint_C* wp = line->getFirstWayPoint(); wp && count < (1 << 30);
                     wp = wp->nextPoint())
                    ++count;
                text.AppendFormat(L"%d, %d\r\n", 5, count);
                for (hxlWayPoint_C* wp = line->getFirstWayPoint(); wp && count-- > 0; wp = wp->nextPoint())
                    text.AppendFormat(L"%.15f, %.15f\r\n", wp->getLatitude(), wp->getLongitude());
                continue;
            }
            double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
            point->getGateEnds(lat1, lon1, lat2, lon2);
            text.AppendFormat(L"%d\r\n", point->getLapType());
            text.AppendFormat(L"%.15f, %.15f, %.15f, %.15f\r\n", lat1, lon1, lat2, lon2);
        }
    }
    const std::string path = plat::wideToUtf8(joinPath(folder, L"TempBeacon.bcn", false).str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "\xFF\xFE" << plat::wideToUtf16le(text.str());
    return static_cast<bool>(out);
}
