/*
 * Converts between a log content mask and one int flag per field, and works out record sizes from
 * a mask. The conversions, presets and field count all loop over bit numbers and reach the flags
 * through flagOfBit(), so that switch is the one place tying a bit to its member. The size
 * functions work on the raw mask and the two size tables, independent of any LogContent_S.
 */
#include "LogContent.h"

#include <initializer_list>

const int g_mtkFieldSize[32] = {4, 2, 8, 8, 4, 4, 4, 2, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 8};
const int g_mtkFieldSizeCompact[32] = {4, 2, 4, 4, 3, 4, 4, 2, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 8};

LogContent_S::LogContent_S(int preset)
{
    setPreset(preset);
}

// Reuses the const switch so the mapping exists once; the cast removes only the const added here.
int& LogContent_S::flagOfBit(int bit)
{
    return const_cast<int&>(static_cast<const LogContent_S*>(this)->flagOfBit(bit));
}

const int& LogContent_S::flagOfBit(int bit) const
{
    switch (bit)
    {
    case LOG_BIT_UTC:
        return utc;
    case LOG_BIT_VALID:
        return valid;
    case LOG_BIT_LAT:
        return lat;
    case LOG_BIT_LON:
        return lon;
    case LOG_BIT_HEIGHT:
        return height;
    case LOG_BIT_SPEED:
        return speed;
    case LOG_BIT_HEADING:
        return heading;
    case LOG_BIT_DSTA:
        return dsta;
    case LOG_BIT_DAGE:
        return dage;
    case LOG_BIT_PDOP:
        return pdop;
    case LOG_BIT_HDOP:
        return hdop;
    case LOG_BIT_VDOP:
        return vdop;
    case LOG_BIT_NSAT:
        return nsat;
    case LOG_BIT_SID:
        return sid;
    case LOG_BIT_ELE:
        return ele;
    case LOG_BIT_AZI:
        return azi;
    case LOG_BIT_SNR:
        return snr;
    case LOG_BIT_RCR:
        return rcr;
    case LOG_BIT_MS:
        return ms;
    // LOG_BIT_DIST lands here, and so would any number outside the mask, so callers keep bit below
    // LOG_FIELD_COUNT.
    default:
        return dist;
    }
}

void LogContent_S::setPreset(int preset)
{
    // Clears every flag first, so PRESET_NONE or an unknown preset leaves an empty selection.
    fromMask(0);
    if (preset == PRESET_BASIC)
    {
        utc = valid = lat = lon = height = speed = rcr = 1;
    }
    else if (preset == PRESET_ALL_BUT_DIST)
    {
        for (int bit = 0; bit < LOG_FIELD_COUNT; ++bit)
            flagOfBit(bit) = bit != LOG_BIT_DIST ? 1 : 0;
    }
}

void LogContent_S::fromMask(int mask)
{
    const unsigned bits = static_cast<unsigned>(mask);
    for (int bit = 0; bit < LOG_FIELD_COUNT; ++bit)
        flagOfBit(bit) = (bits >> bit) & 1u;
}

int LogContent_S::toMask() const
{
    unsigned mask = 0;
    for (int bit = 0; bit < LOG_FIELD_COUNT; ++bit)
    {
        // Compares with 1 rather than testing for nonzero: a setter may have stored 2, which
        // leaves the bit clear.
        if (flagOfBit(bit) == 1)
            mask |= 1u << bit;
    }
    return static_cast<int>(mask);
}

int LogContent_S::countFields() const
{
    int count = 0;
    for (int bit = 0; bit < LOG_FIELD_COUNT; ++bit)
        count += flagOfBit(bit) == 1 ? 1 : 0;
    return count;
}

// Elevation, azimuth and SNR are left out because they repeat per satellite, while SID counts
// once. The basic preset, mask 0x2003F, gives 4+2+8+8+4+4+2 = 32 bytes, or 23 compact.
int mtkRecordSize(int mask, bool compact)
{
    const int* sizes = compact ? g_mtkFieldSizeCompact : g_mtkFieldSize;
    int size = 0;
    unsigned bits = static_cast<unsigned>(mask);
    for (int bit = 0; bits != 0; ++bit, bits >>= 1)
    {
        if ((bits & 1u) && bit != LOG_BIT_ELE && bit != LOG_BIT_AZI && bit != LOG_BIT_SNR)
            size += sizes[bit];
    }
    return size;
}

// Without SID the satellite fields add nothing. With SID, ELE, AZI and SNR alone the bound is 31 *
// 10 + 4 = 314, as the base size counts SID once more.
int mtkRecordMaxSize(int mask, bool compact)
{
    const int* sizes = compact ? g_mtkFieldSizeCompact : g_mtkFieldSize;
    const unsigned bits = static_cast<unsigned>(mask);
    int extra = 0;
    if (bits & (1u << LOG_BIT_SID))
    {
        int perSatellite = sizes[LOG_BIT_SID];
        for (int bit : {LOG_BIT_ELE, LOG_BIT_AZI, LOG_BIT_SNR})
            perSatellite += (bits & (1u << bit)) ? sizes[bit] : 0;
        extra = 31 * perSatellite;
    }
    return extra + mtkRecordSize(mask, compact);
}
