#pragma once
// Makes new sessions of this installation from an unpacked session package (see
// SessPackageFormat.h): for each session the user picks through the chooser, one new row, its
// point database moved in under the new id, a track attached and the values a package cannot be
// trusted with repaired.
//
// Each session is stored whole or not at all, as a device's are (CImportedSessionWriter): its
// row goes in with the import's mark, its files are moved in and checked, its analysis is
// stored, and only then does the mark go. The first write that fails stops the import and
// removes what that session had; a run killed half way leaves only marked rows, which the next
// start removes. The import makes no duplicate test: a package imported twice adds its sessions
// twice, under new ids.

#include "ImportedSessionWriter.h"
#include "SessionChooser.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class CLocalTrackDb;
class CSessListDb;
class CTrackMapDb;

// The stores an import writes its sessions and tracks into, and finds the catalogue's and the
// user's tracks in (gate files beside the track store).
struct PackageStores_S
{
    CSessListDb& sessions;
    CLocalTrackDb& tracks;
    CTrackMapDb& maps;
};

// What an import needs beyond the chooser, and what it found.
struct PackageImportRun_S
{
    // Analyses a stored session before its mark goes; false when a write of the analysis
    // failed. Without it a session is finished once its files are in.
    std::function<bool(int sessId)> analyse;

    // Out: whether the chooser was saved (Cancel leaves it false).
    bool chosen = false;
    // Out: why the package could not be unpacked whole (an entry whose checksum fails, one that
    // ends early, a temporary folder that does not take it), as said to the user; nothing of
    // the package was stored then.
    CString unpackStop;
    // Out: each chosen session that was left out, as said to the user: its start (or its summary's
    // name) and why.
    std::vector<CString> leftOut;
    // Out: the write that stopped the import.
    ImportFailure_S failure;
};

// `folder` is the unpacked package (no trailing separator); `packagePath` only titles the
// chooser. `newIds` is emptied and receives each new, finished session's id as "%d", in import
// order. Nothing happens without a chooser or newIds, or when the folder is missing. The folder
// and what is left in it stay for the caller to remove.
void importSessionPackage(const PackageStores_S& stores, const CString& packagePath, const CString& folder,
                          std::vector<CString>* newIds, sessionChooser_V* chooser, PackageImportRun_S* run = nullptr);

// The whole road of a package file: unpacks it into a fresh temporary folder, refusing every
// entry that is not one of a package's plain root names, imports it and removes the folder
// again, also when the import fails. An entry that cannot be unpacked whole stops it before the
// chooser (run->unpackStop). False when the file is no session package: not a zip archive (an
// empty or cut file among them), or one without a first summary.
bool importSessionPackageFile(const PackageStores_S& stores, const CString& packagePath,
                              std::vector<CString>* newIds, sessionChooser_V* chooser,
                              PackageImportRun_S* run = nullptr);
