#pragma once
// The marks the geotagging keeps on "Place Mark" points of interest: "autobind" (made by the
// geotagging), "manualbind" (a photo was bound to it by hand) and its "Description" text.
// A mark counts as set only when its text is exactly "1".

#include "Platform/mfc/CString.h"

class CPhoto;
class hxlDoc_C;
class hxlPOI_C;
class hxlType_C;

// The project's "Place Mark" type, made when missing; null without an open document.
hxlType_C* getPlaceMarkType(hxlDoc_C* doc);

void setAutoBind(hxlDoc_C* doc, hxlPOI_C* poi);
void setManualBind(hxlDoc_C* doc, hxlPOI_C* poi);
bool isAutoBound(const hxlPOI_C* poi);
bool isManualBound(const hxlPOI_C* poi);
CString getPlaceMarkDescription(const hxlPOI_C* poi);
void setPlaceMarkDescription(hxlPOI_C* poi, const CString& text);
// The point's name and description kept in the photo, so a user's edits outlive the point.
void copyPlaceMarkToPhoto(const hxlPOI_C* poi, CPhoto* photo);
