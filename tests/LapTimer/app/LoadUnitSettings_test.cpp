/*
 * Writes unit options into a registry file of its own, runs loadUnitSettings and checks that the
 * shared CUnitSetting follows.
 */
#include "LoadUnitSettings.h"

#include "Platform/registry/Registry.h"
#include "RegistrySetting.h"
#include "UnitSetting.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
TEST(LoadUnitSettings, CopiesTheThreeOptions)
{
    plat::reg::setStoreFile(testenv::makeTempDir("units") + "/registry.db");
    CUnitSetting* units = getUnitSetting();
    // loadUnitSettings writes into this same shared object, so its contents are copied here and
    // put back at the end.
    const CUnitSetting saved = *units;

    CRegistrySetting::g_SetDistanceUnit(2);
    CRegistrySetting::g_SetWeightUnit(1);
    CRegistrySetting::g_SetHeightUnit(1);
    loadUnitSettings();
    EXPECT_EQ(units->m_nDistanceUnit, 2);
    EXPECT_EQ(units->m_nWeightUnit, 1);
    EXPECT_EQ(units->m_nHeightUnit, 1);

    CString value, unit;
    units->formatSpeed(100.0, value, unit, 0);
    EXPECT_EQ(unit, L"knot");

    // Back to 0, so a load must also replace the 2 it set before.
    CRegistrySetting::g_SetDistanceUnit(0);
    loadUnitSettings();
    EXPECT_EQ(units->m_nDistanceUnit, 0);
    *units = saved;
}
} // namespace
