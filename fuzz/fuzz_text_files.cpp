// Text files and their byte-order marks: the base library's Unicode file (lines, characters,
// raw bytes and units), the program's text file in each code page, and the in-place line reader
// over the decoded text. The first byte picks the code page and the line window.
#include "FuzzSupport.h"

#include "StdioFileEx.h"
#include "zqTextReader.h"
#include "zqUniFile.h"

#include <string>
#include <vector>

namespace
{
const UINT kCodePages[] = {static_cast<UINT>(-1), 65001, 1252, 936, 932, 1251};

void uniFile(const std::wstring& path, size_t size)
{
    zqUniFile_C file;
    if (!file.open(path.c_str(), zqUniFile_C::modeRead, zqUniFile_C::encDetect))
        fuzz::fail("cannot open the input");
    // An empty line at the end repeats; a file yields at most one line per unit before that.
    for (size_t i = 0; i < size / 2 + 2; ++i)
    {
        const wchar_t* line = nullptr;
        const int n = file.readLine(&line);
        if (n < 0 || !line || n >= zqUniFile_C::kLineChars || line[n] != 0)
            fuzz::fail("bad line from readLine");
    }
    file.close();
    zqUniFile_C raw;
    raw.open(path.c_str(), zqUniFile_C::modeRead, zqUniFile_C::encDetect);
    char bytes[64];
    char16_t units[32];
    while (raw.readBytes(bytes, sizeof bytes) > 0 && raw.readUnits(units, 32) > 0)
    {
    }
}

std::vector<std::wstring> stdioLines(const std::wstring& path, UINT codePage, size_t size)
{
    CStdioFileEx file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeText))
        fuzz::fail("cannot open the input");
    file.setCodePage(codePage);
    volatile ULONGLONG chars = file.getCharCount();
    (void)chars;
    std::vector<std::wstring> lines;
    CString line;
    while (file.ReadString(line))
    {
        lines.push_back(line.str());
        if (lines.size() > size + 1)
            fuzz::fail("ReadString gives more lines than the file has bytes");
    }
    return lines;
}

void textReader(const std::vector<std::wstring>& lines, int window)
{
    zqTextReader_C reader;
    for (const std::wstring& line : lines)
        reader.appendLine(line.c_str(), static_cast<int>(line.size()));
    const std::wstring before(reader.getText(), static_cast<size_t>(reader.getLength()));
    reader.setWindow(window);
    reader.beginLines();
    size_t pieces = 0;
    while (const wchar_t* piece = reader.nextLine())
    {
        (void)piece;
        if (++pieces > before.size() + 1)
            fuzz::fail("nextLine never ends");
    }
    reader.endLines();
    if (std::wstring(reader.getText(), static_cast<size_t>(reader.getLength())) != before)
        fuzz::fail("the line reader did not put its cuts back");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const std::wstring path = fuzz::wide(fuzz::writeInput("text.txt", in.rest(), in.restSize()));
    uniFile(path, in.restSize());
    const UINT codePage = kCodePages[pick % (sizeof kCodePages / sizeof kCodePages[0])];
    const std::vector<std::wstring> lines = stdioLines(path, codePage, in.restSize());
    volatile bool unicode = CStdioFileEx::isFileUnicode(path.c_str());
    (void)unicode;
    textReader(lines, pick >> 4);
    return 0;
}
