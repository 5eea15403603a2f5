#pragma once
// The removable drives a logger's storage may be mounted as: the mounted file systems under
// /media, /run/media and /mnt, from /proc/self/mounts. Tests offer folders of their own
// through the injectable root list instead.
//
// Files on device storage are looked up by name case-insensitively (the devices write their
// names in whatever case their firmware chose) and read at most 64 KB at a time.

#include "Platform/mfc/CString.h"

#include <optional>
#include <string>
#include <vector>

// Every removable drive root, each ending with '/', in mount order.
std::vector<CString> removableDriveRoots();
// Replaces the system's list (tests); nullopt returns to the system's.
void setRemovableDriveRoots(std::optional<std::vector<CString>> roots);
// The roots a mounts table lists under the three mount folders (octal escapes decoded).
std::vector<CString> parseRemovableMounts(const std::string& mountsText);

// The file or folder below `root` whose path parts match `relative` ('/'-separated) without
// regard to case; empty when any part is missing.
CString findDeviceFile(const CString& root, const wchar_t* relative);
// Where to write the device file `relative` below `root`: the file as it is when it exists, else
// a new file of that name in its folder as the device spelt it (the folder as given when none).
CString deviceFileForWrite(const CString& root, const wchar_t* relative);
// The lines of a device text file (UTF-16LE with a byte-order mark, UTF-8, or code-page text),
// line ends removed, from its first 64 KB. False when the file cannot be read.
bool readDeviceTextLines(const CString& path, std::vector<CString>& lines);
