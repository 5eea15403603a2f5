#pragma once
// The track-map list a track-map package and a lap timer each carry ("UpdateList.csv"): one line
// per track, its name, a comma and its version number. Read as the program's text files are
// (UTF-16LE after a byte-order mark, else code-page text), with no header line. The name is the
// text before the first comma, exactly; the number is what follows, read like wcstoll in base 10
// (leading blanks, a sign, digits up to the first other character, 0 without digits). A line
// without a comma has the empty name and is read whole as the number; a name met again replaces
// its earlier number. Used by the USB track-map installation and the WiFi track page alike.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CUpdateListCsv
{
public:
    enum class ReadResult
    {
        Read,
        Missing,    // no file of that name
        Unreadable, // there, but it cannot be opened as a file
    };

    // Replaces the table with the lines of the file at `path`; the table stays empty unless Read.
    ReadResult read(const CString& path);
    // One line, without its line end.
    void addLine(const std::wstring& line);

    // Tracks in ordinal order of their names, so every run visits them alike.
    const std::map<std::wstring, int64_t>& entries() const { return m_mapVersions; }
    // 0 for a name the list does not hold (a track the device does not have).
    int64_t version(const std::wstring& name) const;

    // True when a track at `packageVersion` should replace the device's: the device lacks it
    // (0), or the package's number is greater, both taken as unsigned 64-bit values.
    static bool isNewer(int64_t packageVersion, int64_t deviceVersion);
    // The package's tracks to install on the device, in the package list's order. Tracks only
    // the device lists are left alone.
    static std::vector<std::wstring> changedTracks(const CUpdateListCsv& package, const CUpdateListCsv& device);

private:
    std::map<std::wstring, int64_t> m_mapVersions;
};
