// The small side files of a track's folder: trackmap.txt, note.txt and start_wp.txt, UTF-16LE
// text with a byte-order mark.

#include "SportTrack.h"

#include "DebugLog.h"
#include "Platform/Utf.h"

#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
constexpr size_t kMaxTextBytes = 4096;

std::string narrowPath(const CString& path)
{
    return plat::wideToUtf8(path.str());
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
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return false;
    // A longer file is refused rather than cut: half a note or half a drag setting would be
    // taken for the whole.
    if (bytes.size() - 2 > kMaxTextBytes)
    {
        CString line;
        line.Format(L"[CSportTrack::readFileText] file longer than %d bytes not read: %s\n",
                    static_cast<int>(kMaxTextBytes), path.GetString());
        writeDebugLog(line);
        return false;
    }
    std::wstring wide = plat::utf16leToWide(bytes.data() + 2, (bytes.size() - 2) & ~static_cast<size_t>(1));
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
    std::ofstream out(narrowPath(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::string bytes = "\xFF\xFE" + plat::wideToUtf16le(lines);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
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
