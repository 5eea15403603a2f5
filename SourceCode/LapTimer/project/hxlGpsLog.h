#pragma once
// The GPS sample of one way point; the time is split into its high and low 32-bit words.

#include "hxlObject.h"

class hxlGpsLog_C : public hxlObject_C
{
public:
    void setTime(uint32_t high, uint32_t low, bool save)
    {
        saveIfChanged(setMember(m_nGPSTime1, high, false) | setMember(m_nGPSTime2, low, false), save);
    }
    void setSpeed(double speed, bool save) { setMember(m_dSpeed, speed, save); }
    void setGSensor(double x, double y, double z, bool save)
    {
        saveIfChanged(setMember(m_dGSensorX, x, false) | setMember(m_dGSensorY, y, false) |
                          setMember(m_dGSensorZ, z, false),
                      save);
    }

    uint32_t m_nGPSTime1;
    uint32_t m_nGPSTime2;
    double m_dSpeed;
    double m_dGSensorX;
    double m_dGSensorY;
    double m_dGSensorZ;
};
