/*
 * Writes the project's timing gates and point lists to a temporary beacon file, and writes and
 * reads the small name file that goes with a beacon file. Text is built in memory as wide
 * characters and stored as UTF-16LE behind the mark FF FE. The reader also takes text without that
 * mark, as UTF-8.
 */
#include "SportBeaconFile.h"

#include "SportLapPoint.h"
#include "SportProjMgr.h"

#include "LocaleScopeC.h"

#include "Platform/ReplaceFile.h"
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
#include <iterator>
#include <vector>

CString userBeaconFolder()
{
    const CString trackMap = joinPath(getHxlLib().getDataFolder(), L"TrackMap", false);
    const CString folder = joinPath(trackMap, L"MyBeacon", false);
    std::error_code ec;
    // create_directory makes a single level, so TrackMap has to come before MyBeacon. The error
    // code overload does not throw, and its outcome is ignored: the path is returned even if the
    // folder could not be made.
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
            // Type 5 is written as a list of points instead of a gate. Its line is reached from
            // the point of interest through the first via point that refers to it, then that via
            // point's way point.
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
                // Without a line there is nothing to list, so the entry is left out entirely,
                // header included.
                if (!line)
                    continue;
                // The count stands in the header ahead of the points, so the line is walked twice.
                // A line of three points gives "5, 3" followed by three coordinate rows; the
                // second walk is bounded by the same count, which keeps header and rows in step.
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
            // Other types take two rows: the type number, then latitude and longitude of both gate
            // ends.
            point->getGateEnds(lat1, lon1, lat2, lon2);
            text.AppendFormat(L"%d\r\n", point->getLapType());
            text.AppendFormat(L"%.15f, %.15f, %.15f, %.15f\r\n", lat1, lon1, lat2, lon2);
        }
    }
    const std::string path = plat::wideToUtf8(joinPath(folder, L"TempBeacon.bcn", false).str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // With no lap points the file holds just the two mark bytes, and that counts as success.
    out << "\xFF\xFE" << plat::wideToUtf16le(text.str());
    return static_cast<bool>(out);
}

bool writeBeaconNameFile(const CString& path, const CString& name, const CString* trackMapName)
{
    // With a null trackMapName the text stops after its label. The reader then splits it into four
    // lines, the last one empty, and so returns an empty track-map name.
    std::wstring text = L"name\r\n" + name.str() + L"\r\ntrackMapName\r\n";
    if (trackMapName)
        text += trackMapName->str() + L"\r\n";
    return plat::replaceFile(plat::wideToUtf8(path.str()), "\xFF\xFE" + plat::wideToUtf16le(text));
}

bool readBeaconNameFile(const CString& path, CString& name, CString& trackMapName)
{
    std::ifstream in(plat::wideToUtf8(path.str()), std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        text = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    else
        text = plat::utf8ToWide(bytes);
    // Starting with one empty line makes lines[0] valid even for an empty file.
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text)
    {
        // Lines are split at LF and each CR is dropped, so files with either line ending read the
        // same.
        if (c == L'\n')
            lines.emplace_back();
        else if (c != L'\r')
            lines.back() += c;
    }
    // A refused file leaves both output strings as the caller passed them.
    if (lines[0] != L"name")
        return false;
    name = lines.size() > 1 ? CString(lines[1].c_str()) : CString();
    trackMapName.Empty();
    if (lines.size() > 3 && lines[2] == L"trackMapName")
        trackMapName = CString(lines[3].c_str());
    return true;
}
