#pragma once
// The project's KML exports over hxlKmlWriter_C: a whole document, a chosen set of lines and
// points of interest, and tracks (or stretches of them) sorted by time with optional way-point
// and time-stamped placemarks. Lines may come from other project files: the style section also
// writes their styles, once each, so every styleUrl resolves.

#include <functional>

class hxlDoc_C;
class utList_C;

// Percent after each line of the way-point folder.
using KmlProgress_F = std::function<void(int)>;

// Every style, point of interest and line of the document; false when the file was not written,
// with the errno the write met in *err when asked.
bool projExportKml(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix, const wchar_t* iconPrefix,
                   int* err = nullptr);
// The styles of the document (doc may be null) and of the lines, the listed points of interest
// (null items skipped; pop-ups with the photos the filter holds) and the listed lines.
bool projExportKmlSelection(hxlDoc_C* doc, const wchar_t* path, const wchar_t* photoPrefix,
                            const wchar_t* iconPrefix, utList_C* lines, utList_C* pois, utList_C* photoFilter,
                            int* err = nullptr);
// False, and no file, for an empty line list (*err untouched); false for a failed write, with the
// errno it met in *err when asked.
bool projExportTracksKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, bool wayPoints,
                         bool levelFilter, bool timeStamps, const KmlProgress_F& progress = {},
                         int* err = nullptr);
// stretches: way points in pairs, the first and last point of each stretch, in the order of the
// lines and their points.
bool projExportTrackStretchesKml(hxlDoc_C* doc, const wchar_t* path, utList_C& lines, utList_C& stretches,
                                 bool wayPoints, bool levelFilter, bool timeStamps,
                                 const KmlProgress_F& progress = {}, int* err = nullptr);
