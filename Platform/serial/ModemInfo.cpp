/*
 * Answers questions about installed modems by reading machine-wide registry values afresh on each
 * call; nothing is cached or written. modemKey turns a slot number into a key path, readRaw
 * fetches a value's type and bytes, and small helpers check the type and convert the bytes to
 * text. Lookups by model name first go through findModemIndex to a slot, then on to that slot's
 * port or command strings. A failed read comes back as empty text, zero or false, so a caller
 * cannot tell a missing key from a value of the wrong type.
 */
#include "ModemInfo.h"

#include "Platform/registry/Registry.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace
{
// Ends in a backslash so that the slot digits can be appended directly.
const wchar_t* const kModemClassKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\";
// Matched as a case-sensitive part of the model text, so a longer model name that contains it is
// left out of the lists too.
const wchar_t* const kIpVirtualModem = L"IP Virtual Modem";
const DWORD kModemRates[] = {230400, 115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300, 110};
// The DCB value is read into a buffer of this size.
constexpr DWORD kDcbRoom = 255;

// A value below HKEY_LOCAL_MACHINE; false when the key or the value is missing.
bool readRaw(const std::wstring& keyPath, const wchar_t* name, DWORD& type, std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // The first query passes no buffer and learns only the type and size; the second fetches the
    // bytes into a buffer of that size. The final resize keeps data to the size the second query
    // reports.
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, name, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS)
    {
        data.assign(size, 0);
        rc = RegQueryValueExW(key, name, &type, data.data(), &size);
        data.resize(size);
    }
    // Reached whether or not the queries succeeded, so the handle is closed on both paths.
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// The text up to the first terminator of a wide-character value.
std::wstring firstText(const std::vector<BYTE>& data)
{
    // The division drops trailing bytes that do not fill a whole character: with a 4-byte wchar_t,
    // 10 bytes give 2 characters. Copying bytes into a wstring avoids reading the vector through a
    // wchar_t pointer.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    std::copy_n(data.data(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
    // Without a terminator find gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find(L'\0'));
}

// A string value, or the default text when the key or the value is missing or holds no string.
std::wstring readText(const std::wstring& keyPath, const wchar_t* name, const wchar_t* defaultText = L"")
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!readRaw(keyPath, name, type, data) || type != REG_SZ)
        return defaultText;
    return firstText(data);
}

// A value of whatever type counts, even an empty string, whereas readText gives the same empty
// text for a missing value and an empty one.
bool valuePresent(const std::wstring& keyPath, const wchar_t* name)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    return readRaw(keyPath, name, type, data);
}

std::wstring upper(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towupper(c); });
    return s;
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
void replaceAll(std::wstring& s, const std::wstring& what, const std::wstring& with)
{
    for (size_t at = s.find(what); at != std::wstring::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// "COM<n>": the number after the third character.
int portOfName(const std::wstring& name)
{
    return name.size() > 3 ? static_cast<int>(std::wcstol(name.c_str() + 3, nullptr, 10)) : 0;
}

// The first key at or below HKEY_LOCAL_MACHINE\keyPath, depth first, whose value `name` equals
// text without regard to case (CRegistryEx::findKeyByValue's search); empty when none.
std::wstring findKeyByValue(const std::wstring& keyPath, const wchar_t* name, const std::wstring& text)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (readRaw(keyPath, name, type, data) && type == REG_SZ && upper(firstText(data)) == upper(text))
        return keyPath;
    // The value did not match here, so the search goes down. This handle needs enumeration rights,
    // which readRaw does not ask for.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    // Child names are gathered first and the key closed before the recursion, so no handle stays
    // open per level of the tree.
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i)
    {
        wchar_t child[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, child, &length) != ERROR_SUCCESS)
            break;
        children.emplace_back(child);
    }
    RegCloseKey(key);
    for (const std::wstring& child : children)
        if (std::wstring found = findKeyByValue(keyPath + L"\\" + child, name, text); !found.empty())
            return found;
    return {};
}

bool isListed(const std::wstring& model)
{
    return !model.empty() && model.find(kIpVirtualModem) == std::wstring::npos;
}
} // namespace

CModemInfo::~CModemInfo() = default;

std::wstring CModemInfo::formatSlot(int slot)
{
    std::wstring digits = std::to_wstring(slot);
    return digits.size() < 4 ? std::wstring(4 - digits.size(), L'0') + digits : digits;
}

std::wstring CModemInfo::modemKey(int slot)
{
    return kModemClassKey + formatSlot(slot);
}

std::wstring CModemInfo::getModemName(int slot) const
{
    return readText(modemKey(slot), L"Model");
}

int CModemInfo::getModemCount() const
{
    // Uses the same filter as fillComboBox, so the count equals the number of items that one
    // produces.
    int count = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (isListed(getModemName(slot)))
            ++count;
    return count;
}

// An item's position is not its slot number: with models in slots 0 and 2 only, the second item is
// slot 2. To get back to a slot, look the model up with findModemIndex.
void CModemInfo::fillComboBox(std::vector<std::wstring>& items) const
{
    items.clear();
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (std::wstring model = getModemName(slot); isListed(model))
            items.push_back(std::move(model));
}

void CModemInfo::fillListBox(std::vector<std::wstring>& items) const
{
    fillComboBox(items);
}

std::wstring CModemInfo::getLastModemName() const
{
    std::vector<std::wstring> models;
    fillComboBox(models);
    return models.empty() ? std::wstring() : models.back();
}

int CModemInfo::findModemIndex(const wchar_t* name) const
{
    const std::wstring wanted = upper(name ? name : L"");
    int found = -1;
    // The scan does not stop at a match, so a later slot replaces an earlier one. The port is
    // looked up only after the model matches, which spares the other slots the possible search
    // through the Enum tree.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (upper(getModemName(slot)) == wanted && getModemPort(slot) > 0)
            found = slot;
    return found;
}

bool CModemInfo::hasModem(const wchar_t* name) const
{
    return findModemIndex(name) >= 0;
}

int CModemInfo::getPortOfModemName(const wchar_t* name) const
{
    const int slot = findModemIndex(name);
    return slot < 0 ? 0 : getModemPort(slot);
}

int CModemInfo::getModemPort(int slot) const
{
    // A non-empty AttachedTo settles the result even if no number can be read from it; the Enum
    // search runs only when it is missing, empty or not a string.
    const std::wstring attachedTo = readText(modemKey(slot), L"AttachedTo");
    if (!attachedTo.empty())
        return portOfName(attachedTo);
    const std::wstring device = findKeyByValue(L"Enum", L"Driver", L"Modem\\" + formatSlot(slot));
    return device.empty() ? 0 : portOfName(readText(device, L"PORTNAME"));
}

DWORD CModemInfo::getMaxBaud(int slot) const
{
    DWORD type = 0;
    std::vector<BYTE> dcb;
    if (!readRaw(modemKey(slot), L"DCB", type, dcb) || type != REG_BINARY)
        return 0;
    // Offsets 4 to 7 are read below, so at least 8 bytes are needed; a value larger than the
    // buffer size is refused.
    if (dcb.size() < 8 || dcb.size() > kDcbRoom)
        return 0;
    // Assembles the rate from little-endian bytes: 00 C2 01 00 gives 0xC200 + 0x10000 = 115200.
    // The top byte is cast first because shifting it as an int could run into the sign bit.
    const DWORD rate = dcb[4] | dcb[5] << 8 | dcb[6] << 16 | static_cast<DWORD>(dcb[7]) << 24;
    return std::find(std::begin(kModemRates), std::end(kModemRates), rate) != std::end(kModemRates) ? rate
                                                                                                    : 0;
}

std::wstring CModemInfo::getResetCommand(int slot) const
{
    const std::wstring reset = readText(modemKey(slot), L"Reset");
    return upper(reset) == L"NONE" ? std::wstring() : reset;
}

std::wstring CModemInfo::getInitCommand(const wchar_t* modelName, int speaker) const
{
    const int slot = findModemIndex(modelName);
    if (slot < 0)
        return L"AT"; // no such modem: no settings to read
    const std::wstring settings = modemKey(slot) + L"\\Settings";
    auto setting = [&](const wchar_t* name) { return readText(settings, name); };

    std::wstring command = L"AT";
    // The placeholder is filled in before the part is appended, since each timer takes its own
    // number: "S7=<#>" becomes "S7=60" here.
    std::wstring part = setting(L"CallSetupFailTimer");
    replaceAll(part, L"<#>", L"60");
    command += part;
    part = setting(L"InactivityTimeout");
    replaceAll(part, L"<#>", L"0");
    command += part;
    // Without both speaker modes the speaker part is skipped altogether. With them but no volume
    // values, 1 still adds the dial mode, while 2 and 3 add nothing.
    if (speaker != -1 && hasSpeakerModes(slot))
    {
        const bool volumes = getSpeakerVolumeCount(slot) > 0;
        if (speaker == 0)
            command += setting(L"SpeakerMode_OFF");
        else if (speaker == 1)
            command += setting(L"SpeakerMode_Dial") + (volumes ? setting(L"SpeakerVolume_Low") : L"");
        else if ((speaker == 2 || speaker == 3) && volumes)
            command += setting(L"SpeakerMode_Dial") +
                       setting(speaker == 2 ? L"SpeakerVolume_Med" : L"SpeakerVolume_High");
    }
    // These are appended in this fixed order; a missing one reads as empty text and adds nothing.
    for (const wchar_t* name :
         {L"ErrorControl_On", L"Compression_On", L"FlowControl_Hard", L"Modulation_CCITT", L"Blind_Off"})
        command += setting(name);
    // Done last so that it covers the parts taken from all the settings, leaving one command line
    // with a single leading AT.
    replaceAll(command, L"<cr>", L"");
    return command;
}

bool CModemInfo::hasSpeakerModes(int slot) const
{
    const std::wstring settings = modemKey(slot) + L"\\Settings";
    return valuePresent(settings, L"SpeakerMode_Dial") && valuePresent(settings, L"SpeakerMode_OFF");
}

int CModemInfo::getSpeakerVolumeCount(int slot) const
{
    const std::wstring settings = modemKey(slot) + L"\\Settings";
    int count = 0;
    // Counts which of the three exist, not how far they go: Low and High without Med give 2.
    for (const wchar_t* name : {L"SpeakerVolume_Low", L"SpeakerVolume_Med", L"SpeakerVolume_High"})
        count += valuePresent(settings, name) ? 1 : 0;
    return count;
}

// Strings in a multi-string value are separated by terminators, so cutting at the first one yields
// the first string. A plain string value is accepted as well.
std::wstring CModemInfo::readFirstMultiString(const std::wstring& keyPath, const wchar_t* name) const
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!readRaw(keyPath, name, type, data) || (type != REG_MULTI_SZ && type != REG_SZ))
        return {};
    return firstText(data);
}
