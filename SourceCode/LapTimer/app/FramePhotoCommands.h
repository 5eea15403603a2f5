#pragma once
// The frame's photo and package commands without their windows: "Add photos from folder..."
// (the folder's photos, sub-folders included, into the photo manager, then the geotagging),
// "Export tracks as KMZ..." (every sport track's line and every photo, 1024 pixels) and "View
// project in Google Earth" (the whole project opened in the viewer).

#include "PhotoManager.h"

#include "Platform/mfc/CString.h"

// False when the progress asked to stop; the photos read so far stay and are placed.
bool addPhotosFromFolder(CPhotoManager& manager, const CString& folder, const CPhotoManager::Progress_T& progress);
// Asks the photo keepers to match their photos to the tracks (tool code 12 {1}).
void requestPhotoGeotagging();
// After a folder was added: the geotagging, the new records put on disk, and the pictures that
// could not be read named to the user.
void finishAddingPhotos(CPhotoManager& manager);
// The program's start: the workspace's photo project opened (made when missing) and its photos
// and media items loaded into the manager, which matches them against every user's recorded
// sport tracks. The end: the records put on disk, the lists let go, the project closed.
void openPhotoProject(CPhotoManager& manager, const CString& workspace);
void closePhotoProject(CPhotoManager& manager);
// The save dialog's filter of the package.
CString kmzExportFilter();
// Through the project command object, with its progress window; false when it failed or was
// cancelled. Photos that could not be copied into the package are named to the user.
bool runKmzExport(CPhotoManager& manager, const CString& path);
bool runViewInGoogleEarth();
