// The small side files of a track's folder: trackmap.txt, note.txt and start_wp.txt, UTF-16LE
// text with a byte-order mark.

#include "SportTrack.h"

#include "DebugLog.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <string>

namespace
{
constexpr size_t kMaxTextBytes = 4096;

std::string narrowPath(const CString& path)
{
    return plat::wideToUtf8(path.str());
}

// The first whole UTF-16LE code units of `units` within `limit` bytes; a pair of surrogates is
// never split.
std::string utf16Prefix(const std::string& units, size_t limit)
{
    size_t n = std::min(units.size(), limit) & ~static_cast<size_t>(1);
    if (n >= 2 && n < units.size())
    {
        const unsigned last = static_cast<unsigned char>(units[n - 2]) |
                              static_cast<unsigned>(static_cast<unsigned char>(units[n - 1])) << 8;
        if (last >= 0xD800 && last <= 0xDBFF)
            n -= 2;
    }
    return units.substr(0, n);
}

// The position before the next ';' and the rest behind it; without a ';' the position is
// empty and the text stays for the next one.
CString nextPosition(CString& rest)
{
    const int semi = rest.Find(L';');
    if (semi < 0)
        return CString();
    CString piece = rest.Left(semi);
    rest = rest.Mid(semi + 1);
    return piece;
}
} // namespace

bool CSportTrack::readFileText(const CString& path, CString& text) const
{
    std::ifstream in(narrowPath(path), std::ios::binary);
    if (!in)
        return false;
    // Two more bytes show whether a pair of surrogates is cut at the limit.
    std::string bytes(2 + kMaxTextBytes + 2, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return false;
    // What follows the first 4096 bytes is never read (the writers never write more).
    const std::string units = utf16Prefix(bytes.substr(2), kMaxTextBytes);
    std::wstring wide = plat::utf16leToWide(units.data(), units.size());
    const size_t nul = wide.find(L'\0');
    if (nul != std::wstring::npos)
        wide.resize(nul);
    text = CString(std::move(wide));
    return true;
}

bool CSportTrack::writeFileText(const CString& path, const CString& text) const
{
    // Line feeds are written as CR LF; one that already follows a CR is left alone, so a
    // text read back from such a file is written unchanged.
    std::wstring lines;
    const std::wstring& src = text.str();
    for (size_t i = 0; i < src.size(); ++i)
    {
        if (src[i] == L'\n' && (i == 0 || src[i - 1] != L'\r'))
            lines += L'\r';
        lines += src[i];
    }
    // Only what the reader takes is written, so the file reads back as it was written.
    const std::string all = plat::wideToUtf16le(lines);
    const std::string units = utf16Prefix(all, kMaxTextBytes);
    if (units.size() < all.size())
    {
        CString line;
        line.Format(L"[CSportTrack::writeFileText] text cut to %d bytes: %s\n", static_cast<int>(units.size()),
                    path.GetString());
        writeDebugLog(line);
    }
    // Replaced whole: a kill or a full disk keeps the track's old text.
    return plat::replaceFile(narrowPath(path), "\xFF\xFE" + units);
}

bool CSportTrack::readTrackmapTxt()
{
    const CString folder = getTrackFolder();
    CString text;
    if (folder.IsEmpty() || !readFileText(folder + L"/trackmap.txt", text))
        return false;
    setUsedBcn(text);
    return true;
}

bool CSportTrack::writeNoteTxt()
{
    const CString folder = getTrackFolder();
    if (m_strNote.IsEmpty() || folder.IsEmpty())
        return false;
    return writeFileText(folder + L"/note.txt", m_strNote);
}

bool CSportTrack::readNoteTxt()
{
    const CString folder = getTrackFolder();
    CString text;
    if (folder.IsEmpty() || !readFileText(folder + L"/note.txt", text))
        return false;
    setNote(text);
    return true;
}

bool CSportTrack::writeStartWpTxt()
{
    const CString folder = getTrackFolder();
    if (folder.IsEmpty())
        return false;
    int type = 0;
    double start = 0, end = 0;
    getDragType(type, start, end);
    CString line;
    line.Format(L"%d;%s;%d;%f;%f;", m_nDeviceModel, m_strDragStartWp.GetString(), type, start, end);
    return writeFileText(folder + L"/start_wp.txt", line);
}

bool CSportTrack::readStartWpTxt()
{
    const CString folder = getTrackFolder();
    CString rest;
    if (folder.IsEmpty() || !readFileText(folder + L"/start_wp.txt", rest))
        return false;
    const CString model = nextPosition(rest);
    const CString starts = nextPosition(rest);
    const CString typeText = nextPosition(rest);
    const CString startText = nextPosition(rest);
    const CString endText = nextPosition(rest);

    setDeviceModel(static_cast<int>(std::wcstol(model.GetString(), nullptr, 10)));
    m_strDragStartWp = starts;
    setFieldText(L"K3kDragStartWp", starts);
    int type = 0;
    if (typeText == L"TRUE")
        type = 1;
    else if (typeText == L"FALSE")
        type = 0;
    else
        type = static_cast<int>(std::wcstol(typeText.GetString(), nullptr, 10));
    const double start = std::wcstod(startText.GetString(), nullptr);
    const double end = std::wcstod(endText.GetString(), nullptr);
    setDragIsDistance(type == 1, start, end);
    setDragType(type, start, end);
    return true;
}
