/*
 * Tests how CModemInfo and findModemPortsByName read modem descriptions from the machine keys. The
 * fixture writes the kModems table into a temporary store, adds the binary and multi-string values
 * that the table cannot hold, and puts the former store file back afterwards. The tests then look
 * at the same six slots by number, by model name, as an init command and as a list of ports. A
 * change to one table row can therefore alter the expected results of several tests.
 */
#include "Platform/serial/ModemInfo.h"

#include "Platform/registry/Registry.h"
#include "Platform/serial/SerialEnumeration.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
struct MachineValue_S
{
    const wchar_t* key; // below the modem class key ("0000", "0000\\Settings") or, with a
                        // leading '!', below HKEY_LOCAL_MACHINE itself
    const wchar_t* name;
    std::wstring text;
};

// Slot 0: a modem with every setting; 1: the virtual modem, not counted; 2: its port found
// through Enum; 3: no port; 4: empty; 5: past the count.
const MachineValue_S kModems[] = {
    {L"0000", L"Model", L"Acme 56K"},
    {L"0000", L"AttachedTo", L"COM3"},
    {L"0000", L"Reset", L"ATZ<cr>"},
    {L"0000\\Settings", L"CallSetupFailTimer", L"S7=<#>"},
    {L"0000\\Settings", L"InactivityTimeout", L"S30=<#>"},
    {L"0000\\Settings", L"SpeakerMode_Dial", L"M1"},
    {L"0000\\Settings", L"SpeakerMode_OFF", L"M0"},
    {L"0000\\Settings", L"SpeakerVolume_Low", L"L1"},
    {L"0000\\Settings", L"SpeakerVolume_Med", L"L2"},
    {L"0000\\Settings", L"ErrorControl_On", L"\\N3"},
    {L"0000\\Settings", L"Compression_On", L"%C1"},
    {L"0000\\Settings", L"FlowControl_Hard", L"&K3"},
    {L"0000\\Settings", L"Modulation_CCITT", L"B0"},
    {L"0000\\Settings", L"Blind_Off", L"X4<cr>"},
    {L"0001", L"Model", L"IP Virtual Modem"},
    {L"0001", L"AttachedTo", L"COM9"},
    {L"0002", L"Model", L"Other Voice"},
    {L"0002", L"Reset", L"None"},
    {L"0002\\Settings", L"CallSetupFailTimer", L"S7=<#><cr>"},
    {L"0002\\Settings", L"SpeakerMode_Dial", L"M1"},
    {L"0002\\Settings", L"SpeakerMode_OFF", L"M0"},
    {L"!Enum\\USB\\VID_0001\\7&1", L"Driver", L"Modem\\0017"},
    {L"!Enum\\USB\\VID_0001\\7&1", L"PORTNAME", L"COM7"},
    {L"!Enum\\USB\\VID_0572\\5&2", L"Driver", L"modem\\0002"},
    {L"!Enum\\USB\\VID_0572\\5&2", L"PORTNAME", L"COM12"},
    {L"0003", L"Model", L"ACME 56k"},
    {L"0005", L"Model", L"Late Modem"},
    {L"0005", L"AttachedTo", L"COM5"},
};

std::wstring keyOf(const wchar_t* key)
{
    // A key such as "0002\\Settings" is split after its four digits: 2 goes to modemKey and
    // "\\Settings" is appended to the result. A key with a leading '!' loses that mark and is used
    // as it stands.
    return key[0] == L'!'
               ? std::wstring(key + 1)
               : CModemInfo::modemKey(std::stoi(std::wstring(key).substr(0, 4))) + std::wstring(key + 4);
}

void putMachine(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, size_t size)
{
    // A fatal assertion leaves just this helper, so SetUp goes on with the next value after a
    // failure.
    ASSERT_EQ(plat::reg::setMachineValue(key.c_str(), name, type, static_cast<const BYTE*>(data),
                                         static_cast<DWORD>(size)),
              ERROR_SUCCESS);
}

class ModemInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::reg::setStoreFile(testenv::makeTempDir("modems") + "/registry.db");
        for (const MachineValue_S& v : kModems)
            putMachine(keyOf(v.key), v.name, REG_SZ, v.text.c_str(), (v.text.size() + 1) * sizeof(wchar_t));
        // The two DCB records differ in their rate: getMaxBaud is expected to return 115200 for
        // slot 0 but 0 for slot 2, whose 12345 is not a standard speed.
        putMachine(CModemInfo::modemKey(0), L"DCB", REG_BINARY, dcb(115200).data(), 28);
        putMachine(CModemInfo::modemKey(2), L"DCB", REG_BINARY, dcb(12345).data(), 28);
        // A multi-string ends with an empty string. The second null comes from the literal itself,
        // and sizeof counts it, so all 12 characters are stored.
        const wchar_t responses[] = L"OK\0CONNECT\0";
        putMachine(CModemInfo::modemKey(0), L"Responses", REG_MULTI_SZ, responses, sizeof responses);
    }
    void TearDown() override { plat::reg::setStoreFile(m_storeFile); }

    // Builds a 28-byte DCB with its own length in the first byte and the rate at bytes 4 to 7,
    // lowest byte first. 115200 is 0x1C200, stored as 00 C2 01 00.
    static std::vector<BYTE> dcb(DWORD rate)
    {
        std::vector<BYTE> bytes(28, 0);
        bytes[0] = 28;
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<BYTE>(rate >> (8 * i));
        return bytes;
    }

    // Initialised when the fixture is constructed, before SetUp switches the store, so it holds
    // the path that TearDown must restore.
    const std::string m_storeFile = plat::reg::storeFile();
    // Constructed before SetUp writes the values, so it can give the expected answers only by
    // reading the registry when its methods are called.
    CModemInfo m_modems;
};
} // namespace

TEST_F(ModemInfoTest, SlotsAndTheirValues)
{
    EXPECT_EQ(CModemInfo::formatSlot(7), L"0007");
    EXPECT_EQ(CModemInfo::formatSlot(12), L"0012");
    // Slots 0, 2, 3 and 5 are counted. The gap at slot 4 does not end the search, and the virtual
    // modem in slot 1 is passed over.
    EXPECT_EQ(m_modems.getModemCount(), 4);
    // The old entry shows that filling replaces the list and does not append to it. The second
    // fill starts from a full list for the same reason.
    std::vector<std::wstring> items{L"old"};
    m_modems.fillComboBox(items);
    const std::vector<std::wstring> listed{L"Acme 56K", L"Other Voice", L"ACME 56k", L"Late Modem"};
    EXPECT_EQ(items, listed);
    m_modems.fillListBox(items);
    EXPECT_EQ(items, listed);
    EXPECT_EQ(m_modems.getLastModemName(), L"Late Modem");

    struct Case
    {
        int slot;
        int port;
        DWORD maxBaud;
        const wchar_t* reset;
        bool speakerModes;
        int volumes;
    };
    // Slot 1 still reports its port when asked directly, although it is left out of the count.
    // Slot 2 has no AttachedTo, so 12 comes from the Enum entry whose driver names slot 0002, and
    // its reset text "None" reads as empty.
    const Case cases[] = {
        {0, 3, 115200, L"ATZ<cr>", true, 2},
        {1, 9, 0, L"", false, 0},
        {2, 12, 0, L"", true, 0},
        {3, 0, 0, L"", false, 0},
        {4, 0, 0, L"", false, 0},
        {5, 5, 0, L"", false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_modems.getModemPort(c.slot), c.port) << c.slot;
        EXPECT_EQ(m_modems.getMaxBaud(c.slot), c.maxBaud) << c.slot;
        EXPECT_EQ(m_modems.getResetCommand(c.slot), c.reset) << c.slot;
        EXPECT_EQ(m_modems.hasSpeakerModes(c.slot), c.speakerModes) << c.slot;
        EXPECT_EQ(m_modems.getSpeakerVolumeCount(c.slot), c.volumes) << c.slot;
    }
    EXPECT_EQ(m_modems.readFirstMultiString(CModemInfo::modemKey(0), L"Responses"), L"OK");
    EXPECT_EQ(m_modems.readFirstMultiString(CModemInfo::modemKey(0), L"Missing"), L"");
}

TEST_F(ModemInfoTest, ModemsByName)
{
    struct Case
    {
        const wchar_t* name;
        int index; // the last slot of that name (case ignored) with a port
        int port;
    };
    // Slots 0 and 3 share a name when case is ignored, but slot 3 has no port, so the answer is 0.
    // A name that is not found gives index -1 and port 0.
    const Case cases[] = {
        {L"acme 56K", 0, 3}, {L"Other Voice", 2, 12}, {L"Late Modem", 5, 5}, {L"Nobody", -1, 0}, {L"", -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_modems.findModemIndex(c.name), c.index) << c.name;
        EXPECT_EQ(m_modems.hasModem(c.name), c.index >= 0) << c.name;
        EXPECT_EQ(m_modems.getPortOfModemName(c.name), c.port) << c.name;
    }
}

TEST_F(ModemInfoTest, InitCommandFromTheModemsSettings)
{
    struct Case
    {
        const wchar_t* model;
        int speaker;
        const wchar_t* command;
    };
    // The strings are joined in a fixed order after "AT", with <cr> dropped and <#> replaced:
    // S7=<#> becomes S7=60 and S30=<#> becomes S30=0. Speaker -1 adds nothing, 0 adds the off
    // string, and 1 to 3 add the dial string and a volume where there is one. An unknown model
    // leaves the bare "AT".
    const Case cases[] = {
        {L"Acme 56K", -1, L"ATS7=60S30=0\\N3%C1&K3B0X4"},
        {L"Acme 56K", 0, L"ATS7=60S30=0M0\\N3%C1&K3B0X4"},
        {L"Acme 56K", 1, L"ATS7=60S30=0M1L1\\N3%C1&K3B0X4"},
        {L"Acme 56K", 2, L"ATS7=60S30=0M1L2\\N3%C1&K3B0X4"},
        {L"Acme 56K", 3, L"ATS7=60S30=0M1\\N3%C1&K3B0X4"}, // no high volume string
        {L"Other Voice", 0, L"ATS7=60M0"},
        {L"Other Voice", 1, L"ATS7=60M1"}, // no volume strings
        {L"Other Voice", 2, L"ATS7=60"},
        {L"Nobody", 1, L"AT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_modems.getInitCommand(c.model, c.speaker), c.command) << c.model << " " << c.speaker;
}

TEST_F(ModemInfoTest, ModemPortsByName)
{
    // Only the slots below the count (4) are looked at, so the late modem's COM5 is not seen; the
    // virtual modem has a name, so it is.
    struct Case
    {
        const wchar_t* text;
        std::vector<UINT> before;
        int appended;
        std::vector<UINT> after;
    };
    // A null text matches every named modem in slots 0 to 3, of which slot 3 has no port, leaving
    // 3, 9 and 12. Other texts match part of the name, with case counting. A port already in the
    // list is neither added again nor included in the returned count.
    const Case cases[] = {
        {nullptr, {}, 3, {3, 9, 12}}, {L"Acme", {}, 1, {3}}, {L"Acme", {3}, 0, {3}},
        {L"Voice", {1}, 1, {1, 12}},  {L"acme", {}, 0, {}},  {L"Late", {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<UINT> ports = c.before;
        EXPECT_EQ(findModemPortsByName(c.text, ports), c.appended) << (c.text ? c.text : L"(null)");
        EXPECT_EQ(ports, c.after) << (c.text ? c.text : L"(null)");
    }
}

// Runs without the fixture, so none of the kModems values are in the store it reads.
TEST(ModemInfo, NoModemsOnThisMachine)
{
    // Linux has no modem keys and the registry generates none.
    const CModemInfo modems;
    EXPECT_EQ(modems.getModemCount(), 0);
    EXPECT_EQ(modems.getLastModemName(), L"");
    std::vector<UINT> ports;
    EXPECT_EQ(findModemPortsByName(nullptr, ports), 0);
}
