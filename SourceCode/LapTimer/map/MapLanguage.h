#pragma once
// The tables every map page shares: the page language chosen from the display language, the
// language parameter of a map library address, and the icon descriptors of points of interest
// by sport type.

#include "Platform/mfc/CString.h"

#include <functional>

class zqJsonValue_C;

// 0 English, 1 Simplified Chinese, 2 Traditional Chinese, 3 Dutch, 4 French, 5 German,
// 6 Italian, 7 Japanese, 8 Portuguese, 9 Russian, 10 Spanish, 11 Korean. Display language 0
// takes the primary language of the user's UI language (every Chinese one counts as Traditional).
int mapLanguageIndexFor(int displayLanguage, int userUiLanguage);
// The option DisplayLanguage with the user's UI language (getUserDefaultUiLanguage).
int getMapLanguageIndex();
// "&hl=en" ... for the current language index.
CString getMapLanguageParam();
// "EN", "SimplifiedChinese" ...; "EN" for an index outside 0..11.
const wchar_t* mapScriptLanguageName(int index);
// The language table file of the page script: the script name + ".js".
CString mapLanguageFile(int index);

// {"relPath", "fileName", "width": 48, "height": 48, "anchorX": 24, "anchorY": 47} of the
// sport type (7 car racing; 8 and every unknown type "other").
void getPoiIconDescriptor(zqJsonValue_C& value, const wchar_t* relPath, int sportType);
// The eight descriptors of the project pages: sport types 0..6 and "other".
void buildPoiIconArray(zqJsonValue_C& array, const wchar_t* relPath);
// {"relPath", "fileName", "width", "height", "anchorX", "anchorY"}.
void makeIconDescriptor(zqJsonValue_C& value, const wchar_t* relPath, const wchar_t* fileName, int width,
                        int height, int anchorX, int anchorY);
