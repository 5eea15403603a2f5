/*
 * Saves a set of gates as a new numbered file on a lap timer's drive. exportBeaconsToDevice first
 * checks the gates and the device, then finds or makes the shared folder, picks a free name and
 * counts the files there. It writes last, so a refusal leaves no gate file behind. An empty return
 * means nothing was saved; otherwise the name comes back without its extension.
 */
#include "BeaconDeviceExport.h"

#include "DevBcnFile.h"
#include "DeviceFileLookup.h"
#include "GuiServices.h"
#include "LangString.h"
#include "WriteFailure.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

namespace
{
const int kMaxGates = 23;

void tell(int stringId, GuiMessageKind_E kind)
{
    CString text;
    loadLangString(stringId, text);
    guiServices().messageBox(text, kind);
}

// The shared folder, found without regard to case; made when the drive has none.
CString sharedFolder(const DeviceTarget_S& device)
{
    const wchar_t* top = device.type == 1 ? L"BEACON" : L"C_BEACON";
    const CString found = findDeviceEntry(device.root, {CString(top), CString(L"SHARED")});
    if (!found.IsEmpty())
        return found;
    CString made = device.root;
    if (made.IsEmpty() || made[made.GetLength() - 1] != L'/')
        made += L'/';
    made += CString(top) + L"/SHARED";
    std::error_code ec;
    // The error code keeps a file system failure from throwing here; a folder that could not be
    // made shows up later, when the gate file cannot be created in it.
    std::filesystem::create_directories(plat::wideToUtf8(made.str()), ec);
    return made;
}

// Only files count toward the limit; the device keeps nothing else there.
int countFiles(const std::filesystem::path& folder)
{
    int count = 0;
    std::error_code ec;
    // A folder that cannot be opened gives an empty iteration, so the count is 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        std::error_code fileEc;
        if (entry.is_regular_file(fileEc))
            ++count;
    }
    return count;
}
} // namespace

bool isBeaconDriveDevice(const DeviceTarget_S& device, bool roadbookSession)
{
    const bool driveType = device.type == 1 || device.type == 2 || device.type == 4;
    return driveType && !device.root.IsEmpty() && !roadbookSession;
}

int deviceBeaconFileLimit(int deviceType)
{
    return deviceType == 4 ? 256 : 100;
}

CString exportBeaconsToDevice(const DeviceTarget_S& device, bool roadbookSession, bool showMessage,
                              const std::vector<Beacon_S>& gates)
{
    if (gates.empty())
        return CString();
    if (static_cast<int>(gates.size()) > kMaxGates)
    {
        tell(814, kGuiMessagePlain);
        return CString();
    }
    if (!isBeaconDriveDevice(device, roadbookSession))
    {
        tell(785, kGuiMessagePlain);
        return CString();
    }
    const CString folder = sharedFolder(device);
    const std::filesystem::path folderPath = plat::wideToUtf8(folder.str());

    CString stem;
    // The lookup ignores case, so bcn1.bin also occupies number 1. With BCN1 and BCN3 present the
    // loop stops at n = 2.
    for (int n = 1;; ++n)
    {
        stem.Format(L"BCN%d", n);
        if (findDeviceEntry(folder, {stem + L".BIN"}).IsEmpty())
            break;
    }
    const int limit = deviceBeaconFileLimit(device.type);
    // Files with other names count too. At a limit of 100, 99 files let the export through and 100
    // refuse it.
    if (countFiles(folderPath) >= limit)
    {
        CString format, text;
        loadLangString(1026, format);
        // The loaded text is itself the format string and takes the limit as its argument.
        text.Format(plat::runtimeFormat(format.GetString()), limit);
        guiServices().messageBox(text, kGuiMessagePlain);
        return CString();
    }

    const std::filesystem::path target = folderPath / plat::wideToUtf8((stem + L".BIN").str());
    // Exclusive: a file that appeared meanwhile is never overwritten.
    const int err = saveBcnBinFile(target.string(), true, static_cast<int>(gates.size()), gates.data());
    if (err != 0)
    {
        if (showMessage)
            guiServices().messageBox(fileWriteFailureText(CString(plat::utf8ToWide(target.string())), err),
                                     kGuiMessageError);
        return CString();
    }
    if (showMessage)
    {
        CString text;
        loadLangString(395, text);
        guiServices().messageBox(text + L" (" + stem + L")", kGuiMessageInformation);
    }
    return stem;
}
