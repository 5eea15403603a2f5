/*
 * Keeps a map's stored fields and answers what area the map covers. The setters hand their values
 * to the base class together with the caller's save flag. Those that change several fields at once
 * pass false for each one and call saveIfChanged once at the end, so the group is handled as one
 * change.
 */
#pragma once
// A map: the project's GLOBAL map or a calibrated image with its four corners.

#include "hxlObject.h"

class zqGeoBox_C;

class hxlMap_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    // getExtent tests this before calibration, so a global map's own corners go unused there.
    bool isGlobal() const { return m_nMapGlobal == 1; }
    bool hasExtent() const { return m_nMapGlobal == 1 || m_nBeCal == 1; }
    // The GLOBAL map: the project's bounds; a calibrated map: its four corners; any other map:
    // an empty box.
    void getExtent(zqGeoBox_C& box) const;

    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setFile(const wchar_t* file, bool save) { setPooledText(m_pFile, file, save); }
    void setParentId(uint32_t id, bool save) { setMember(m_nParentId, id, save); }
    void setCalibrated(uint8_t flag, bool save) { setMember(m_nBeCal, flag, save); }
    void setOrder(int32_t order, bool save) { setMember(m_nOrder, order, save); }
    void setLevel(uint8_t level, bool save) { setMember(m_nMapLevel, level, save); }
    void setGridSize(uint16_t size, bool save) { setMember(m_nMapGSize, size, save); }
    void setSize(int32_t width, int32_t height, bool save)
    {
        // A single | rather than ||, so the height is assigned even when the width has already
        // changed.
        saveIfChanged(setMember(m_nMapWidth, width, false) | setMember(m_nMapHeight, height, false), save);
    }
    void setGlobal(uint8_t flag, bool save) { setMember(m_nMapGlobal, flag, save); }
    // Lower-left, upper-left, upper-right, lower-right, each longitude then latitude.
    void setCorners(const double corners[8], bool save)
    {
        double* members[8] = {&m_dLBLong, &m_dLBLati, &m_dLULong, &m_dLULati,
                              &m_dRULong, &m_dRULati, &m_dRBLong, &m_dRBLati};
        bool changed = false;
        // The |= still calls setMember once changed is true, so all eight values are stored.
        for (int i = 0; i < 8; ++i)
            changed |= setMember(*members[i], corners[i], false);
        saveIfChanged(changed, save);
    }

    const wchar_t* m_pName;
    const wchar_t* m_pFile;
    uint32_t m_nParentId;
    uint8_t m_nBeCal;
    int32_t m_nOrder;
    uint8_t m_nMapLevel;
    uint16_t m_nMapGSize;
    int32_t m_nMapWidth;
    int32_t m_nMapHeight;
    uint8_t m_nMapGlobal;
    double m_dLBLong;
    double m_dLBLati;
    double m_dLULong;
    double m_dLULati;
    double m_dRULong;
    double m_dRULati;
    double m_dRBLong;
    double m_dRBLati;
};
