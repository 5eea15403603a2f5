#pragma once
// The outside addresses a map page may load (kept with the other options in the registry). All
// are empty by default: a page then references nothing outside the program and draws its own
// plain grid.

#include "Platform/mfc/CString.h"

// A script library for the map pages; empty: no library reference.
CString g_GetMapLibraryUrl();
void g_SetMapLibraryUrl(const CString& value);
// The library's Korean and Russian addresses (map page engines 3 and 4); empty: none.
CString g_GetMapLibraryUrlKorean();
void g_SetMapLibraryUrlKorean(const CString& value);
CString g_GetMapLibraryUrlRussian();
void g_SetMapLibraryUrlRussian(const CString& value);
// A place-search service's base address; empty: no search scripts or styles.
CString g_GetMapSearchUrl();
void g_SetMapSearchUrl(const CString& value);
// Raster tiles for the page script, with {z}, {x} and {y}; empty: no network, grid only.
CString g_GetMapTileUrl();
void g_SetMapTileUrl(const CString& value);
