/*
 * Overwrites the distance, weight and height units in the shared unit setting with the stored
 * options, unconditionally on each call.
 */
#include "LoadUnitSettings.h"

#include "RegistrySetting.h"
#include "UnitSetting.h"

void loadUnitSettings()
{
    CUnitSetting* units = getUnitSetting();
    units->m_nDistanceUnit = CRegistrySetting::g_GetDistanceUnit();
    units->m_nWeightUnit = CRegistrySetting::g_GetWeightUnit();
    units->m_nHeightUnit = CRegistrySetting::g_GetHeightUnit();
}
