// The gate-line readers: a track's gate file read as the track assignment and the damage check
// read it, each line through the field parser, the whole-line judge and the beacon builder, and
// the header of a device beacon file. A line judged whole gives five or six fields, both ends on
// the globe; a gate file judged readable gives a gate for every line that is not blank.
#include "FuzzSupport.h"

#include "BeaconLines.h"
#include "GateLine.h"
#include "SessionFileDamage.h"

#include <cmath>
#include <cwctype>

namespace
{
bool blank(const CString& line)
{
    for (wchar_t c : line.str())
        if (!std::iswspace(static_cast<wint_t>(c)) && c != L'\xfeff')
            return false;
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::writeInput("1.bcns", data, size);
    const CString file(fuzz::wide(path));
    std::vector<CString> lines;
    readTextLines(file, &lines);
    size_t written = 0;
    for (const CString& line : lines)
    {
        GateLine_S gate;
        const int read = parseGateLine(line, &gate);
        if (read < 0 || read > 6)
            fuzz::fail("more fields than a gate has");
        if (read >= 3 && !isGatePosition(gate.lat1, gate.lon1))
            fuzz::fail("a first end off the globe taken");
        if (read >= 5 && !isGatePosition(gate.lat2, gate.lon2))
            fuzz::fail("a second end off the globe taken");
        if (isWholeGateLine(line) && read != 5 && read != 6)
            fuzz::fail("a whole line read with the wrong number of fields");
        int type = 0;
        int count = 0;
        (void)parseBcnHeader(line, &type, &count);
        written += blank(line) ? 0 : 1;
    }
    const std::vector<CString> valid = validGateLines(lines);
    for (const Beacon_S& b : beaconsFromLines(valid))
        if (!std::isfinite(b.lat) || !std::isfinite(b.lon) || !std::isfinite(b.heading) || b.width < 0)
            fuzz::fail("a beacon off the globe from a whole line");
    if (CSessionFileDamage::gateFileReadable(file) && valid.size() != written)
        fuzz::fail("a gate file judged readable with a line that is no gate");
    return 0;
}
