/*
 * Checks four layers of text handling: a file class that reads and writes several encodings, a
 * growing text buffer that can save itself to a file, a reader that cuts such text into lines in
 * place, and the UTF conversion functions. The file tests fix how the mark chooses or confirms an
 * encoding on opening, then how characters, lines and raw units pass through. Results are compared
 * with exact bytes, because line ends and marks differ by encoding. The conversion tests also
 * check where the source and target cursors stop, since a caller resumes from there.
 */
#include "ConvertUTF.h"
#include "zqTextBuffer.h"
#include "zqTextReader.h"
#include "zqUniFile.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace
{
std::string tempFile(const std::string& name)
{
    return testenv::makeTempDir("unifile") + "/" + name;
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

std::wstring wide(const std::string& path)
{
    return plat::utf8ToWide(path);
}
} // namespace

TEST(zqUniFile, OpenDetectsAndChecksTheMark)
{
    const std::string dir = testenv::makeTempDir("marks");
    struct Case
    {
        const char* name;
        std::string bytes;
        // 0 takes the encoding from the mark, and a file without one counts as 2. A nonzero value
        // must agree with what was found: 3 is refused for a file without the UTF-16 mark, 2 for a
        // file that has it.
        int asked;
        bool opens;
        int encoding;  // after opening
        // The mark is skipped, so reading starts at the text. With "halfmark" only two of the
        // three mark bytes match, so they are data and EF must come back. -1 stands for no byte at
        // all.
        int firstByte; // read next with readBytes
    } cases[] = {
        {"utf16",
         std::string("\xFF\xFE"
                     "x\0",
                     4),
         0, true, 3, 'x'},
        {"utf16",
         std::string("\xFF\xFE"
                     "x\0",
                     4),
         3, true, 3, 'x'},
        {"utf16",
         std::string("\xFF\xFE"
                     "x\0",
                     4),
         2, false, 0, 0},
        {"utf8bom", "\xEF\xBB\xBFy", 0, true, 2, 'y'},
        {"utf8bom", "\xEF\xBB\xBFy", 3, false, 0, 0},
        {"plain", "plain", 0, true, 2, 'p'},
        {"plain", "plain", 2, true, 2, 'p'},
        {"plain", "plain", 3, false, 0, 0},
        {"plain", "plain", 1, false, 0, 0},
        {"halfmark", "\xEF\xBBz", 0, true, 2, 0xEF},
        {"empty", "", 0, true, 2, -1},
    };
    for (const auto& c : cases)
    {
        const std::string path = dir + "/" + c.name;
        writeBytes(path, c.bytes);
        zqUniFile_C file;
        EXPECT_EQ(file.open(wide(path).c_str(), zqUniFile_C::modeRead, c.asked), c.opens)
            << c.name << c.asked;
        EXPECT_EQ(file.isOpen(), c.opens);
        if (!c.opens)
            continue;
        EXPECT_EQ(file.getEncoding(), c.encoding) << c.name;
        // The size covers the whole file, mark included: 4 for "utf16", although only 2 bytes of
        // text follow the mark.
        EXPECT_EQ(file.getSize(), static_cast<int>(c.bytes.size()));
        unsigned char b = 0;
        const int n = file.readBytes(&b, 1);
        EXPECT_EQ(n == 1 ? b : -1, c.firstByte) << c.name;
        EXPECT_FALSE(file.open(wide(path).c_str(), zqUniFile_C::modeRead, 0)); // already open
    }

    zqUniFile_C file;
    EXPECT_FALSE(file.open(wide(dir + "/missing").c_str(), zqUniFile_C::modeRead, 0));
    // Writing cannot detect an encoding, so 0 is refused here.
    EXPECT_FALSE(file.open(wide(dir + "/w").c_str(), zqUniFile_C::modeWrite, 0));
    EXPECT_EQ(file.readChar(), 0xFFFF);
    const wchar_t* line = L"x";
    // On a file that is not open the result is -1 and the pointer is cleared, so the caller's old
    // line cannot be mistaken for a new one.
    EXPECT_EQ(file.readLine(&line), -1);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(file.write(L"a", 1), -1);
}

TEST(zqUniFile, ReadsUtf16LinesAndCharacters)
{
    const std::string path = tempFile("lines.txt");
    // The appended bytes are the unit D83D, a high surrogate, followed by b instead of a low one.
    // The literal is split because b is also a hex digit.
    writeBytes(path, "\xFF\xFE" + plat::wideToUtf16le(L"x\r\n\nA\U0001F3C1\u00e9") +
                         std::string("\x3D\xD8"
                                     "b\0",
                                     4));
    zqUniFile_C file;
    ASSERT_TRUE(file.open(wide(path).c_str(), zqUniFile_C::modeRead, 0));
    const wchar_t* line = nullptr;
    // The count leaves out the line feed but includes the carriage return, hence 2 for "x\r".
    // Lines and characters share one position, so readChar goes on where readLine stopped.
    EXPECT_EQ(file.readLine(&line), 2);
    EXPECT_STREQ(line, L"x\r"); // the carriage return stays
    EXPECT_EQ(file.readLine(&line), 0);
    EXPECT_EQ(file.readChar(), L'A');
    EXPECT_EQ(file.readChar(), L'\U0001F3C1');
    EXPECT_EQ(file.readChar(), L'\u00e9');
    EXPECT_EQ(file.readChar(), 0xFFFD); // a lone high surrogate; the next unit survives
    EXPECT_EQ(file.readChar(), L'b');
    EXPECT_EQ(file.readChar(), 0);
    // At the end readLine gives 0, just as for the empty line above, so the count alone does not
    // tell the two apart.
    EXPECT_EQ(file.readLine(&line), 0);
    file.close();

    // A line longer than the buffer comes in two calls without losing a character.
    writeBytes(path, "\xFF\xFE" + plat::wideToUtf16le(std::wstring(9000, L'q') + L"\n"));
    ASSERT_TRUE(file.open(wide(path).c_str(), zqUniFile_C::modeRead, 3));
    // One place in the buffer is kept for the terminating zero, so the first call gives kLineChars
    // - 1 characters and the second the rest of the 9000.
    EXPECT_EQ(file.readLine(&line), zqUniFile_C::kLineChars - 1);
    EXPECT_EQ(file.readLine(&line), 9000 - (zqUniFile_C::kLineChars - 1));
    file.close();

    // UTF-8 files are read as bytes; the character readers give nothing.
    writeBytes(path, "\xEF\xBB\xBFhi\n");
    ASSERT_TRUE(file.open(wide(path).c_str(), zqUniFile_C::modeRead, 0));
    // 0 is also what readChar gives at the end of a UTF-16 file; a file that is not open gives
    // 0xFFFF.
    EXPECT_EQ(file.readChar(), 0);
    EXPECT_EQ(file.readLine(&line), 0);
}

TEST(zqUniFile, WritesEachEncoding)
{
    const std::string path = tempFile("w.txt");
    struct Case
    {
        int encoding;
        // Only encoding 3 turns a line feed into CR LF: 2 mark bytes, 4 units for a, CR, LF and
        // U+00E9, and a surrogate pair make 2 + 8 + 4 = 14. Encoding 2 writes the UTF-8 mark; 1
        // and 7 write the same text without one.
        std::string bytes;
    } cases[] = {
        {3, std::string("\xFF\xFE"
                        "a\0\r\0\n\0\xE9\0\x3C\xD8\xC1\xDF",
                        14)},
        {2, "\xEF\xBB\xBF"
            "a\n\xC3\xA9\xF0\x9F\x8F\x81"},
        {1, "a\n\xC3\xA9\xF0\x9F\x8F\x81"},
        {7, "a\n\xC3\xA9\xF0\x9F\x8F\x81"},
    };
    for (const auto& c : cases)
    {
        zqUniFile_C file;
        ASSERT_TRUE(file.open(wide(path).c_str(), zqUniFile_C::modeWrite, c.encoding));
        // The result counts the characters passed in, not the units or bytes written: 4 even where
        // UTF-16 needs 6 units.
        EXPECT_EQ(file.write(L"a\n\u00e9\U0001F3C1", 4), 4);
        EXPECT_EQ(file.readChar(), 0xFFFF);
        file.close();
        EXPECT_EQ(readBytes(path), c.bytes) << c.encoding;
    }

    // A surrogate code point on its own does not convert to UTF-8 and is dropped.
    zqUniFile_C file;
    ASSERT_TRUE(file.open(wide(path).c_str(), zqUniFile_C::modeWrite, 1));
    EXPECT_FALSE(file.writeChar(static_cast<wchar_t>(0xD800)));
    // The unit and line writers put out raw 16-bit units even though this file was opened for
    // UTF-8, and they add no carriage return to a line feed.
    EXPECT_EQ(file.writeUnits(L"ab", 0), 2);
    // The count includes the added line feed: 2 here and 4 for "n=5" below. With the 2 units above
    // that makes 8 units, or 16 bytes.
    EXPECT_EQ(file.writeLine(true, L"c", 0), 2);
    EXPECT_EQ(file.printLine(false, L"%s=%d", L"n", 5), 4);
    EXPECT_EQ(file.printLine(false, nullptr), -1);
    file.close();
    EXPECT_EQ(readBytes(path), std::string("a\0b\0c\0\n\0n\0=\0"
                                           "5\0\n\0",
                                           16));
}

TEST(zqTextBuffer, GrowsInStepsAndSaves)
{
    zqTextBuffer_C big(100000);
    // The constructor argument does not reserve that much; the capacity starts at 8192.
    EXPECT_EQ(big.getCapacity(), 8192);
    const std::wstring chunk(100000, L'z');
    EXPECT_TRUE(big.append(chunk.c_str(), static_cast<int>(chunk.size())));
    // 106496 is 13 * 8192, the smallest multiple of 8192 that holds 100000 characters and the
    // terminating zero.
    EXPECT_EQ(big.getCapacity(), 106496);
    EXPECT_EQ(big.getLength(), 100000);
    EXPECT_EQ(big.getText()[100000], 0);
    EXPECT_FALSE(big.append(nullptr));

    // After free the buffer starts again and still takes a large text whole.
    big.free();
    EXPECT_EQ(big.getCapacity(), 0);
    EXPECT_TRUE(big.append(chunk.c_str(), static_cast<int>(chunk.size())));
    EXPECT_EQ(big.getLength(), 100000);

    zqTextBuffer_C lines;
    lines.setIndent(2);
    EXPECT_TRUE(lines.appendLine(L"<a>"));
    // Null text is an empty line here, still indented by two tabs, whereas append refuses null.
    EXPECT_TRUE(lines.appendLine(nullptr));
    EXPECT_STREQ(lines.getText(), L"\t\t<a>\n\t\t\n");
    lines.clear();
    EXPECT_EQ(lines.getLength(), 0);
    EXPECT_STREQ(lines.getText(), L"");

    const std::string path = tempFile("save.txt");
    zqTextBuffer_C text;
    text.append(L"a\n");
    struct Case
    {
        int encoding;
        std::string bytes;
    } cases[] = {
        {3, std::string("\xFF\xFE"
                        "a\0\r\0\n\0",
                        8)},
        {2, "\xEF\xBB\xBF"
            "a\n"},
        {1, "a\n"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(text.saveToFile(wide(path).c_str(), c.encoding));
        EXPECT_EQ(readBytes(path), c.bytes);
    }
    zqTextBuffer_C empty;
    // False does not mean the file was left alone: the "a\n" from the last case is gone and only
    // the mark remains.
    EXPECT_FALSE(empty.saveToFile(wide(path).c_str(), 3));
    EXPECT_EQ(readBytes(path), "\xFF\xFE");
    EXPECT_FALSE(text.saveToFile(wide(path).c_str(), 0));
}

TEST(zqTextReader, LinesInPlace)
{
    zqTextReader_C reader;
    reader.append(L"one\ntwo\r\n\nlast");
    reader.beginLines();
    std::vector<std::wstring> lines;
    // Each line is a pointer into the reader's own text, ended by a temporary zero, so it is
    // copied before the next call moves the cut. An empty line is a valid pointer to a zero; null
    // comes only after the last line.
    while (const wchar_t* line = reader.nextLine())
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"one", L"two\r", L"", L"last"}));
    reader.endLines();
    EXPECT_STREQ(reader.getText(), L"one\ntwo\r\n\nlast"); // every cut put back

    // A window of 2 limits each piece to two characters, so "one" comes as "on" and "e". These
    // cuts replace letters rather than line feeds and must be put back too.
    reader.setWindow(2);
    reader.beginLines();
    EXPECT_STREQ(reader.nextLine(), L"on");
    EXPECT_STREQ(reader.nextLine(), L"e");
    reader.endLines();
    EXPECT_STREQ(reader.getText(), L"one\ntwo\r\n\nlast");
}

TEST(ConvertUTF, ResultsAndCursors)
{
    // UTF-8 to UTF-16 with a pair, then a target one unit short.
    const UTF8 src[] = {'A', 0xC3, 0xA9, 0xF0, 0x9F, 0x8F, 0x81};
    UTF16 out[4];
    // The converters move both cursors, so they are set back before each new call. The 7 source
    // bytes hold sequences of 1, 2 and 4 bytes, which need 1 + 1 + 2 = 4 units.
    const UTF8* s = src;
    UTF16* t = out;
    EXPECT_EQ(convertUtf8ToUtf16(&s, src + 7, &t, out + 4, strictConversion), conversionOK);
    EXPECT_EQ(t - out, 4);
    EXPECT_EQ(out[2], 0xD83C);
    EXPECT_EQ(out[3], 0xDFC1);
    s = src;
    t = out;
    EXPECT_EQ(convertUtf8ToUtf16(&s, src + 7, &t, out + 3, strictConversion), targetExhausted);
    EXPECT_EQ(s - src, 3); // stops before the sequence that does not fit
    s = src;
    t = out;
    // Five bytes end in the middle of the 4-byte sequence. The source cursor stays at its start,
    // offset 3, so the caller can retry once the rest has arrived.
    EXPECT_EQ(convertUtf8ToUtf16(&s, src + 5, &t, out + 4, strictConversion), sourceExhausted);
    EXPECT_EQ(s - src, 3);

    // Illegal UTF-8 stops in both modes.
    const UTF8 bad[] = {'a', 0xC0, 0xAF};
    UTF32 out32[4];
    s = bad;
    UTF32* t32 = out32;
    // C0 AF is an overlong form of the slash, which UTF-8 forbids. Lenient mode does not replace
    // it.
    EXPECT_EQ(convertUtf8ToUtf32(&s, bad + 3, &t32, out32 + 4, lenientConversion), sourceIllegal);
    EXPECT_EQ(s - bad, 1);
    EXPECT_FALSE(isLegalUtf8Sequence(bad + 1, bad + 3));
    EXPECT_TRUE(isLegalUtf8Sequence(src + 3, src + 7));
    EXPECT_FALSE(isLegalUtf8Sequence(src + 3, src + 6));

    // Unpaired surrogates: strict stops at them, lenient writes U+FFFD.
    const UTF16 lone[] = {'x', 0xDC00, 'y'};
    UTF8 out8[16];
    const UTF16* s16 = lone;
    UTF8* t8 = out8;
    EXPECT_EQ(convertUtf16ToUtf8(&s16, lone + 3, &t8, out8 + 16, strictConversion), sourceIllegal);
    EXPECT_EQ(s16 - lone, 1);
    s16 = lone;
    t8 = out8;
    EXPECT_EQ(convertUtf16ToUtf8(&s16, lone + 3, &t8, out8 + 16, lenientConversion), conversionOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out8), t8 - out8), "x\xEF\xBF\xBDy");
    const UTF16 cut[] = {'x', 0xD83C};
    s16 = cut;
    t32 = out32;
    // A high surrogate at the very end is reported as exhausted, not illegal, even in strict mode,
    // because its partner may still follow.
    EXPECT_EQ(convertUtf16ToUtf32(&s16, cut + 2, &t32, out32 + 4, strictConversion), sourceExhausted);
    EXPECT_EQ(s16 - cut, 1);

    const UTF32 big[] = {0x1F3C1, 0x110000};
    const UTF32* s32 = big;
    t = out;
    // 0x110000 is one past the last code point. The pair for the first character stays in the
    // target, and the source cursor points at the refused value.
    EXPECT_EQ(convertUtf32ToUtf16(&s32, big + 2, &t, out + 4, strictConversion), sourceIllegal);
    EXPECT_EQ(s32 - big, 1);
    EXPECT_EQ(t - out, 2);
    s32 = big;
    t8 = out8;
    EXPECT_EQ(convertUtf32ToUtf8(&s32, big + 2, &t8, out8 + 16, lenientConversion), conversionOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out8), t8 - out8), "\xF0\x9F\x8F\x81\xEF\xBF\xBD");
}

TEST(zqUniFile, LineBufferBelongsToTheThread)
{
    const std::string a = tempFile("a.txt"), b = tempFile("b.txt");
    writeBytes(a, "\xFF\xFE" + plat::wideToUtf16le(L"first\n"));
    writeBytes(b, "\xFF\xFE" + plat::wideToUtf16le(L"other thread\n"));
    zqUniFile_C fa;
    ASSERT_TRUE(fa.open(wide(a).c_str(), zqUniFile_C::modeRead, 0));
    const wchar_t* mine = nullptr;
    ASSERT_EQ(fa.readLine(&mine), 5);
    std::wstring theirs;
    // The other thread reads its line while this one still holds a pointer to its own; with one
    // shared buffer, mine would then show the other text. Joining at once makes theirs safe to
    // read.
    std::thread([&] {
        zqUniFile_C fb;
        const wchar_t* line = nullptr;
        if (fb.open(wide(b).c_str(), zqUniFile_C::modeRead, 0) && fb.readLine(&line) > 0)
            theirs = line;
    }).join();
    EXPECT_EQ(theirs, L"other thread");
    EXPECT_STREQ(mine, L"first");
}
