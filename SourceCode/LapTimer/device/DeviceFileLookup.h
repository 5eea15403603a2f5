#pragma once
// Files on a lap timer's storage, named by what the device wrote into its session files. The
// storage is FAT, where names match whatever their case; here each part of the name is looked
// up without case, so "BEACON/USER/TRK1.BIN" also finds ".../user/trk1.bin".

#include "Platform/mfc/CString.h"

#include <vector>

// The existing regular file root/parts[0]/parts[1]/..., each part matched without case (an
// exact match first); empty when the root is empty, a part is not a plain name (empty, a
// separator, "..", a control character), nothing matches, or the file found lies outside the
// root once links are followed.
CString findDeviceFile(const CString& root, const std::vector<CString>& parts);
// The same rules for a file or a folder; no parts name the root itself.
CString findDeviceEntry(const CString& root, const std::vector<CString>& parts);

// Whether the name ends with `ext` (with its dot) in any letter case: ".bin" is a ".BIN".
bool hasExtensionNoCase(const CString& name, const wchar_t* ext);
// The companion of a device file: the file beside `path` with the same stem and the extension
// `ext` in any letter case ("RUN1.bin" finds "RUN1.DAT" and "RUN1.dat"); when there is none, the
// path with its extension replaced by `ext` as given. Empty when `path` has no extension.
CString companionDeviceFile(const CString& path, const wchar_t* ext);
