#pragma once
// Makes new sessions of this installation from an unpacked session package (see
// SessPackageFormat.h): for each session the user picks through the chooser, one new row, its
// point database moved in under the new id, a track attached and the values a package cannot be
// trusted with repaired.

#include "SessionChooser.h"

#include "Platform/mfc/CString.h"

#include <vector>

// `folder` is the unpacked package (no trailing separator); `packagePath` only titles the
// chooser. `newIds` is emptied and receives each new session's id as "%d", in import order.
// Nothing happens without a chooser or newIds, or when the folder is missing. The folder and
// what is left in it stay for the caller to remove.
void importSessionPackage(const CString& packagePath, const CString& folder, std::vector<CString>* newIds,
                          sessionChooser_V* chooser);

// The whole road of a package file: unpacks it into a fresh temporary folder, refusing every
// entry that is not one of a package's plain root names, imports it and removes the folder
// again, also when the import fails. False when the file cannot be read as a zip archive or no
// temporary folder can be made.
bool importSessionPackageFile(const CString& packagePath, std::vector<CString>* newIds,
                              sessionChooser_V* chooser);
