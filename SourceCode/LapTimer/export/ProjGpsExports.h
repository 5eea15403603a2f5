#pragma once
// A project's recorded tracks as NMEA 0183, track point, PCX5 and CSV files: the lines in time
// order (lines without a time range last), their way points from first to last, points without a
// GPS record skipped. False, and no file, for an empty list (*err untouched); false for a failed
// write (the target is then as it was), with the errno it met in *err when asked.

class utList_C;

bool projExportNmea(const wchar_t* path, utList_C& lines, int* err = nullptr);
bool projExportTrackPoints(const wchar_t* path, utList_C& lines, int* err = nullptr);
bool projExportPcx5(const wchar_t* path, utList_C& lines, int* err = nullptr);
// zoneMinutes: minutes east of UTC for the local date and time columns. The list is sorted in
// place.
bool projExportCsv(const wchar_t* path, utList_C& lines, int zoneMinutes, int* err = nullptr);
bool projExportCsvRcr(const wchar_t* path, utList_C& lines, int zoneMinutes, int* err = nullptr);
