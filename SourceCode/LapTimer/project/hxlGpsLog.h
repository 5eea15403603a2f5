#pragma once
// The GPS sample of one way point; the time is split into its high and low 32-bit words.

#include "hxlObject.h"

class hxlGpsLog_C : public hxlObject_C
{
public:
    uint32_t m_nGPSTime1;
    uint32_t m_nGPSTime2;
    double m_dSpeed;
    double m_dGSensorX;
    double m_dGSensorY;
    double m_dGSensorZ;
};
