/*
 * Checks how prepareWiFiReadLog either refuses an import or fills an ImportContext for it. Both
 * tests first load the context with the values of an earlier import, so a refusal can be told from
 * a partial write and a success from fields left over. A refusal must return false and leave the
 * old values standing. A success replaces the type, the race type and the three lists, and clears
 * the device root.
 */
#include "WiFiReadLog.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<CString> kFiles = {L"/ws/readlog/S1.BIN", L"/ws/readlog/S2.BIN"};
const std::vector<CString> kDrivers = {L"Ann", L"Bo"};
// The empty second description is a valid entry: the lists are matched by length, so two files go
// with two descriptions.
const std::vector<CString> kDescs = {L"wet", L""};

// What an earlier import left in the fields.
void fillEarlier(ImportContext& context)
{
    context.readDeviceType = 2;
    context.lastRaceType = 6;
    context.readLogFiles = {L"/old.BIN"};
    context.readDrivers = {L"old"};
    context.readDescs = {L"old"};
    context.readDeviceRoot = L"/media/dev";
}

TEST(WiFiReadLog, OnlyTheWiFiModelWithThreeMatchingListsStartsAnImport)
{
    const std::vector<CString> one = {L"x"};
    const std::vector<CString> none;
    struct Case
    {
        const char* what;
        int deviceType;
        const std::vector<CString>* files;
        const std::vector<CString>* drivers;
        const std::vector<CString>* descs;
    };
    // Each row breaks one condition and keeps the rest good. The last row has three lists of equal
    // length, zero, so matching lengths alone do not start an import.
    const Case cases[] = {
        {"another lap timer", 1, &kFiles, &kDrivers, &kDescs},
        {"the receiver", 0, &kFiles, &kDrivers, &kDescs},
        {"no files", 4, nullptr, &kDrivers, &kDescs},
        {"no drivers", 4, &kFiles, nullptr, &kDescs},
        {"no descriptions", 4, &kFiles, &kDrivers, nullptr},
        {"lists of other lengths", 4, &kFiles, &one, &kDescs},
        {"nothing to read", 4, &none, &none, &none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ImportContext context;
        fillEarlier(context);
        EXPECT_FALSE(prepareWiFiReadLog(context, c.deviceType, 0, c.files, c.drivers, c.descs));
        EXPECT_EQ(context.readDeviceType.load(), 2);
        EXPECT_EQ(context.lastRaceType.load(), 6);
        EXPECT_EQ(context.readLogFiles.size(), 1u);
        EXPECT_EQ(context.readDeviceRoot, CString(L"/media/dev"));
    }
}

TEST(WiFiReadLog, FillsTheImportFieldsWithoutADeviceRoot)
{
    ImportContext context;
    fillEarlier(context);
    ASSERT_TRUE(prepareWiFiReadLog(context, 4, 4, &kFiles, &kDrivers, &kDescs));
    EXPECT_EQ(context.readDeviceType.load(), 4);
    EXPECT_EQ(context.lastRaceType.load(), 4);
    EXPECT_EQ(context.readLogFiles, kFiles);
    EXPECT_EQ(context.readDrivers, kDrivers);
    EXPECT_EQ(context.readDescs, kDescs);
    EXPECT_TRUE(context.readDeviceRoot.IsEmpty());
    // The import phase is the import thread's to set.
    EXPECT_EQ(context.importPhase.load(), 0);
}
} // namespace
