#pragma once
// The frame's photo and package commands without their windows: "Add photos from folder..."
// (the folder's photos, sub-folders included, into the photo manager, then the geotagging),
// "Export tracks as KMZ..." (every sport track's line and every photo, 1024 pixels) and "View
// project in Google Earth" (the whole project opened in the viewer).

#include "PhotoManager.h"
#include "ProjectServices.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CPhoto;
class hxlImageCodec_V;

// False when the progress asked to stop; the photos read so far stay and are placed.
bool addPhotosFromFolder(CPhotoManager& manager, const CString& folder, const CPhotoManager::Progress_T& progress);
// Asks the photo keepers to match their photos to the tracks (tool code 12 {1}).
void requestPhotoGeotagging();
// The photos the manager holds now, in pointer order: taken before a folder is added, so the
// end can tell the new ones.
std::vector<CPhoto*> heldPhotos(CPhotoManager& manager);
// After a folder was added: the geotagging, the new records put on disk, and one message with
// how many photos the folder added and how many of them were placed, naming the pictures that
// could not be read.
void finishAddingPhotos(CPhotoManager& manager, const std::vector<CPhoto*>& before);
// The program's start: the workspace's photo project opened (made when missing) and its photos
// and media items loaded into the manager, which matches them against every user's recorded
// sport tracks, their pictures read through the program's image codec. The end: the records put
// on disk, the lists let go, the project closed.
void openPhotoProject(CPhotoManager& manager, const CString& workspace, hxlImageCodec_V* imageCodec);
void closePhotoProject(CPhotoManager& manager);
// The save dialog's filter of the package.
CString kmzExportFilter();
// Through a project command object made with the frame's project services, with its progress
// window; false when it failed or was cancelled. Where the package went is shown in the status panel; a failure other than the
// user's cancel is told with its reason, photos that could not be copied by their names.
bool runKmzExport(const ProjectServices_S& project, CPhotoManager& manager, const CString& path);
bool runViewInGoogleEarth(const ProjectServices_S& project);
