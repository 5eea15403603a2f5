/*
 * Checks a text file class against raw bytes: some tests write wide strings through it and read
 * the bytes back with a plain stream, others lay down exact bytes and compare the lines it
 * returns. The form is either UTF-16 with a leading FF FE mark or narrow text in a code page;
 * writing takes it from the open flags, text-mode reading from the mark. The later tests cover
 * character counts, flag handling, failed opens and the static conversion helpers. The plain
 * streams are binary, so line ends reach the comparisons untranslated.
 */
#include "StdioFileEx.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
std::string tempFile(const std::string& name)
{
    return testenv::makeTempDir("stdiofileex") + "/" + name;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CString wpath(const std::string& path)
{
    return CString(plat::utf8ToWide(path));
}

// Reads to the end of the file and returns the lines without their terminators. The form is
// queried after Open, which has looked for the mark by then. A failed open is recorded as a test
// failure but does not stop the helper.
std::vector<std::wstring> readAll(const std::string& path, UINT flags, bool* unicode = nullptr)
{
    CStdioFileEx file;
    EXPECT_TRUE(file.Open(wpath(path), flags));
    if (unicode)
        *unicode = file.isUnicodeText();
    std::vector<std::wstring> lines;
    CString line;
    while (file.ReadString(line))
        lines.push_back(line.str());
    return lines;
}

constexpr UINT kReadText = CFile::typeText | CFile::modeNoTruncate; // 0x6000
constexpr UINT kWriteUnicode = CFile::modeWrite | CFile::modeCreate | CStdioFileEx::modeWriteUnicode;
constexpr UINT kWriteNarrow = CFile::modeWrite | CFile::modeCreate;
} // namespace

TEST(StdioFileEx, WritesGoldenBytesInBothForms)
{
    struct Case
    {
        UINT flags;
        // Zero bytes would cut a plain literal short, so the UTF-16 cases pass a length: 2 mark
        // bytes plus 5 units of 2 bytes make 12. The literal is split after FE because the
        // following a would be taken as another hex digit.
        std::string bytes;
    } cases[] = {
        {kWriteUnicode, std::string("\xFF\xFE"
                                    "a\0b\0\r\0\n\0c\0",
                                    12)},
        {kWriteUnicode | CFile::typeText, std::string("\xFF\xFE"
                                                      "a\0b\0\r\0\n\0c\0",
                                                      12)},
        {kWriteNarrow, "ab\r\nc"},
        {kWriteNarrow | CFile::typeText, "ab\r\nc"},
    };
    for (const auto& c : cases)
    {
        const std::string path = tempFile("out.txt");
        // The old text is longer than any expected result, so a file that was not emptied would
        // show its tail.
        writeBytes(path, "old content that must go");
        {
            CStdioFileEx file(wpath(path), c.flags);
            file.WriteString(L"ab\r\n");
            file.WriteString(L"c");
        }
        EXPECT_EQ(readBytes(path), c.bytes) << std::hex << c.flags;
    }

    // The mark comes once, even when the first text is empty.
    const std::string path = tempFile("empty.txt");
    {
        CStdioFileEx file(wpath(path), kWriteUnicode);
        file.WriteString(L"");
        EXPECT_EQ(readBytes(path), "\xFF\xFE"); // write-through: on disk at once
        file.WriteString(L"");
        // U+1F3C1 needs the surrogate pair D83C DFC1, stored low byte first as 3C D8 C1 DF. The
        // two empty writes before it leave just one mark.
        file.WriteString(L"\U0001F3C1");
    }
    EXPECT_EQ(readBytes(path), "\xFF\xFE\x3C\xD8\xC1\xDF");

    // Narrow text is Windows-1252; what it cannot show becomes '#'.
    const std::string narrow = tempFile("narrow.txt");
    {
        CStdioFileEx file(wpath(narrow), kWriteNarrow);
        // In Windows-1252 U+00E9 is the byte E9 and the euro sign is 80, while U+4E2D has no byte.
        // The line feed is written as it stands, with no carriage return added.
        file.WriteString(L"Caf\u00e9 \u20ac5 \u4e2d\n");
    }
    EXPECT_EQ(readBytes(narrow), "Caf\xE9 \x80"
                                 "5 #\n");

    // An empty marker file.
    const std::string marker = tempFile("marker");
    writeBytes(marker, "x");
    {
        // Nothing is written and modeWrite is not set; modeCreate alone empties the file.
        CStdioFileEx file(wpath(marker), CFile::modeCreate | CFile::typeText);
    }
    EXPECT_EQ(readBytes(marker), "");
}

TEST(StdioFileEx, ReadsUnicodeAndNarrowLines)
{
    const std::wstring text = L"L\u00e4p \u4e2d\U0001F3C1\r\nsecond\n\r\nlast";
    const std::string uni = tempFile("uni.txt");
    writeBytes(uni, "\xFF\xFE" + plat::wideToUtf16le(text));
    bool unicode = false;
    // CR LF and a bare LF both end a line, two ends in a row give an empty line, and the
    // unterminated last line still counts.
    EXPECT_EQ(readAll(uni, kReadText, &unicode),
              (std::vector<std::wstring>{L"L\u00e4p \u4e2d\U0001F3C1", L"second", L"", L"last"}));
    EXPECT_TRUE(unicode);
    EXPECT_EQ(readAll(uni, CFile::typeText), readAll(uni, kReadText));

    // Without typeText nothing looks for the mark: the bytes are narrow text.
    EXPECT_EQ(readAll(uni, 0, &unicode).front().substr(0, 3), L"\u00ff\u00fe"
                                                              L"L");
    EXPECT_FALSE(unicode);

    // Narrow lines in the ANSI code page, with mixed and missing line ends.
    const std::string narrow = tempFile("narrow.txt");
    writeBytes(narrow, "Caf\xE9 \x80\r\nunix\nold mac\r\r\nend");
    // Just one carriage return goes with the line feed, so "old mac\r\r\n" keeps the other one.
    EXPECT_EQ(readAll(narrow, kReadText, &unicode),
              (std::vector<std::wstring>{L"Caf\u00e9 \u20ac", L"unix", L"old mac\r", L"end"}));
    EXPECT_FALSE(unicode);

    // A line starting with a zero byte reads as empty but is a line.
    writeBytes(narrow, std::string("\0abc\nnext\n", 10));
    // The zero ends the text of the first line but not the reading: abc is dropped and the next
    // call continues after the line feed.
    EXPECT_EQ(readAll(narrow, kReadText), (std::vector<std::wstring>{L"", L"next"}));

    // A UTF-8 file read through its code page.
    writeBytes(narrow, "Caf\xC3\xA9\n");
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(wpath(narrow), kReadText));
    // Set after Open and before the first read. In code page 1252 the bytes C3 A9 would come out
    // as two characters instead of one.
    file.setCodePage(65001);
    CString line;
    EXPECT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"Caf\u00e9");
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_EQ(line, L"Caf\u00e9"); // unchanged at the end of a narrow file
}

// A narrow read returns at most kNarrowLineBytes characters, so 5000 of them arrive as two
// strings. Nothing in the result marks the first as unfinished; callers must allow for split
// lines.
TEST(StdioFileEx, LongNarrowLineComesInPieces)
{
    const std::string path = tempFile("long.txt");
    writeBytes(path, std::string(5000, 'x') + "\r\nshort");
    const auto lines = readAll(path, kReadText);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), CStdioFileEx::kNarrowLineBytes);
    EXPECT_EQ(lines[1], std::wstring(5000 - CStdioFileEx::kNarrowLineBytes, L'x'));
    EXPECT_EQ(lines[2], L"short");
}

TEST(StdioFileEx, UnicodeTestAndCounts)
{
    const std::string uni = tempFile("u.txt");
    writeBytes(uni, std::string("\xFF\xFE"
                                "a\0b\0",
                                6));
    EXPECT_TRUE(CStdioFileEx::isFileUnicode(wpath(uni)));
    const std::string shortFile = tempFile("s.txt");
    writeBytes(shortFile, "\xFF");
    EXPECT_FALSE(CStdioFileEx::isFileUnicode(wpath(shortFile)));
    EXPECT_FALSE(CStdioFileEx::isFileUnicode(wpath(tempFile("missing.txt"))));

    CStdioFileEx file;
    EXPECT_EQ(file.getCharCount(), 0u);
    ASSERT_TRUE(file.Open(wpath(uni), kReadText));
    // A Unicode text file counts units after the mark: (6 - 2) / 2 = 2. Below, without typeText,
    // the same file counts its 6 bytes.
    EXPECT_EQ(file.getCharCount(), 2u);
    file.Close();
    ASSERT_TRUE(file.Open(wpath(uni), CFile::modeRead));
    EXPECT_EQ(file.getCharCount(), 6u);

    // Opening for reading and for writing decide the form anew each time.
    EXPECT_EQ(file.processFlags(wpath(uni), 0x6000), 0xA000u);
    // 0x7000 is 0x6000 plus modeCreate (0x1000), so the existing mark is ignored and the flags
    // stay. With 0x6000 the mark swaps typeText (0x4000) for typeBinary (0x8000), giving 0xA000.
    EXPECT_EQ(file.processFlags(wpath(uni), 0x7000), 0x7000u);
    EXPECT_EQ(file.processFlags(wpath(shortFile), 0x6000), 0x6000u);
    EXPECT_EQ(CStdioFileEx::getUserAnsiCodePage(), 1252u);
}

TEST(StdioFileEx, OpenFailuresAndConversionHelpers)
{
    CStdioFileEx file;
    CFileException error;
    EXPECT_FALSE(file.Open(wpath(tempFile("no/such/dir/f.txt")), kWriteNarrow, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // Open reports failure by its result and the optional error object; the constructor has no
    // result, so it throws a CFileException object, not a pointer as in MFC.
    EXPECT_THROW(CStdioFileEx(wpath(tempFile("missing.txt")), kReadText), CFileException);

    wchar_t wide[8];
    // A code page of -1 selects the user's ANSI page, where 80 is the euro sign. The returned
    // count leaves out the terminating zero.
    EXPECT_EQ(CStdioFileEx::multiByteToWide("\x80x", wide, 8, static_cast<UINT>(-1)), 2);
    EXPECT_EQ(std::wstring(wide), L"\u20acx");
    EXPECT_EQ(CStdioFileEx::multiByteToWide("\xC3\xA9", wide, 8, 65001), 1);
    EXPECT_EQ(CStdioFileEx::multiByteToWide("abc", wide, 3, 1252), 0); // no room for the end
    EXPECT_EQ(CStdioFileEx::multiByteToWide(nullptr, wide, 8, 1252), 0);
    // Unlike the conversion results, this length includes the terminating zero: 1 + 1 in code page
    // 1252, 2 + 1 in UTF-8.
    EXPECT_EQ(CStdioFileEx::getMultiByteLength(L"\u00e9", 1252), 2);
    EXPECT_EQ(CStdioFileEx::getMultiByteLength(L"\u00e9", 65001), 3);
    char narrow[8];
    EXPECT_EQ(CStdioFileEx::wideToMultiByte(L"\u0142a", narrow, 8, static_cast<UINT>(-1)), 2);
    EXPECT_STREQ(narrow, "#a");
    EXPECT_EQ(CStdioFileEx::wideToMultiByte(L"a", narrow, 0, 1252), 0);
}
