#pragma once
// The options naming the icons of the way-point and time-stamp placemarks of a project's track
// KML (kept with the other options in the registry; empty: no icon address).

#include "Platform/mfc/CString.h"

CString g_GetKmlWayPointIcon();
void g_SetKmlWayPointIcon(const CString& value);
CString g_GetKmlTimeStampIcon();
void g_SetKmlTimeStampIcon(const CString& value);
