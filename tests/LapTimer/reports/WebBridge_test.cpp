/*
 * Checks the text that passes between a web page and the program in both directions. Inbound, a
 * navigation yields a command, from its data or its URL, or a local file path, and a page counts
 * as the program's own only when that path really lies inside a work folder made in this run.
 * Outbound, a function name and its arguments become a script, and the text it returns is split
 * into a result or an error. The folder test works on real directories and a symbolic link.
 */
#include "ShellHelpers.h"
#include "WebBridge.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(WebBridge, CommandTextIsTheFirstPieceBeforeAColon)
{
    // Empty pieces are skipped, so ::cmd:x still starts with cmd while ::: has no piece at all.
    // The piece must match exactly, including case and leading spaces.
    const struct
    {
        const wchar_t* text;
        bool command;
    } cases[] = {
        {L"cmd:zoom:3", true},  {L"cmd", true},          {L"::cmd:x", true}, {L"cmdx:y", false},
        {L"CMD:x", false},      {L"x:cmd", false},       {L"", false},       {L":::", false},
        {L"http://a/b", false}, {L"file:///t/a", false}, {L" cmd:x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isCommandText(c.text), c.command) << plat::wideToUtf8(c.text);
}

TEST(WebBridge, NavigationCommandComesFromAppDataElseFromTheUrl)
{
    // appData may hold a command longer than a URL.
    EXPECT_EQ(commandOfNavigation(L"cmd:go", L"cmd:set:a very long text"), L"cmd:set:a very long text");
    EXPECT_EQ(commandOfNavigation(L"cmd:go?x=1", L""), L"cmd:go?x=1");
    // Data that is present but no command gives an empty result; the command in the URL is not
    // used instead.
    EXPECT_TRUE(commandOfNavigation(L"cmd:go", L"notes: not a command").IsEmpty());
    EXPECT_TRUE(commandOfNavigation(L"http://example.test/", L"").IsEmpty());
}

TEST(WebBridge, FilePathOfUrl)
{
    // Query and fragment are cut off before the path is decoded. A percent sign without two hex
    // digits stays as typed, while an encoded zero byte or bytes that are not UTF-8 refuse the
    // whole URL.
    const struct
    {
        const wchar_t* url;
        const wchar_t* path;
    } cases[] = {
        {L"file:///tmp/a%20b/page.html?x=1#top", L"/tmp/a b/page.html"},
        {L"FILE://localhost/tmp/p.html", L"/tmp/p.html"},
        {L"file:///tmp/%C3%A9t%C3%A9.html", L"/tmp/\u00e9t\u00e9.html"},
        {L"file:///tmp/100%.html", L"/tmp/100%.html"},
        {L"file://other.host/tmp/p.html", L""},
        {L"file:///tmp/a%00b.html", L""},
        {L"file:///tmp/%FF.html", L""},
        {L"file:", L""},
        {L"http://127.0.0.1/tmp/p.html", L""},
        {L"cmd:go", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filePathOfUrl(c.url), c.path) << plat::wideToUtf8(c.url);
}

TEST(WebBridge, FileUrlOfEscapesWhatAUrlReaderWouldTakeForSyntax)
{
    const struct
    {
        const wchar_t* path;
        const wchar_t* url;
    } cases[] = {
        {L"/tmp/page-1_a.b~c.htm", L"file:///tmp/page-1_a.b~c.htm"},
        {L"/run #1/100%/a?b.htm", L"file:///run%20%231/100%25/a%3Fb.htm"},
        {L"/t/\u00e9t\u00e9;x=1&y'\"<>.htm", L"file:///t/%C3%A9t%C3%A9%3Bx%3D1%26y%27%22%3C%3E.htm"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(fileUrlOf(c.path), c.url) << plat::wideToUtf8(c.path);
        // The way back must give the same path: an unescaped # or ? in a folder name would cut it
        // short there.
        EXPECT_EQ(filePathOfUrl(fileUrlOf(c.path)), c.path) << plat::wideToUtf8(c.path);
    }
}

namespace
{
// Adds the path without escaping, so dot-dot and link names reach the check as they stand. The
// path must be absolute, its leading slash being the third one of the URL.
CString fileUrl(const fs::path& path)
{
    return CString(L"file://" + plat::utf8ToWide(path.string()));
}
} // namespace

TEST(WebBridge, OnlyPagesInsideTheProgramsWorkFoldersCount)
{
    const fs::path own = plat::wideToUtf8(makeTempWorkFolder().str());
    ASSERT_TRUE(fs::is_directory(own));
    fs::create_directories(own / "sub");
    const fs::path temp = plat::tempFolder();
    const fs::path stranger = temp / "stranger";
    fs::create_directories(stranger);
    // By its text the link lies inside the work folder, but it leads out to the other one, so
    // comparing path text alone would accept it.
    fs::create_directory_symlink(stranger, own / "link");

    // No page.html is ever written here, so acceptance depends on the folder and not on the file
    // existing.
    EXPECT_TRUE(isProgramPageUrl(fileUrl(own / "page.html")));
    EXPECT_TRUE(isProgramPageUrl(fileUrl(own / "sub" / "page.html")));
    EXPECT_FALSE(isProgramPageUrl(fileUrl(own)));
    EXPECT_FALSE(isProgramPageUrl(fileUrl(own / ".." / "page.html")));
    EXPECT_FALSE(isProgramPageUrl(fileUrl(own / "link" / "page.html")));
    EXPECT_FALSE(isProgramPageUrl(fileUrl(stranger / "page.html")));
    EXPECT_FALSE(isProgramPageUrl(fileUrl(temp / "page.html")));
    // A folder of the same shape that the program did not make in this run.
    const fs::path lookalike = fs::path(own).replace_filename(own.filename().string() + "0");
    // Its name is the work folder's plus a 0, so a bare prefix comparison would let it through.
    fs::create_directories(lookalike);
    EXPECT_FALSE(isProgramPageUrl(fileUrl(lookalike / "page.html")));
    EXPECT_FALSE(
        isProgramPageUrl(L"http://127.0.0.1/" + CString(plat::utf8ToWide((own / "page.html").string()))));
}

TEST(WebBridge, ScriptCallNamesMustBePlainFunctionPaths)
{
    CString script;
    CString error;
    // The name enters the script unquoted, so anything but ASCII identifiers joined by single dots
    // could run as other code.
    for (const wchar_t* bad : {L"", L"f()", L"a;alert(1)", L"a..b", L"1f", L".a", L"a.", L"f g", L"f\u00e9"})
    {
        EXPECT_FALSE(buildJsCallScript(bad, {}, script, error)) << plat::wideToUtf8(bad);
        EXPECT_FALSE(error.IsEmpty());
    }
    EXPECT_TRUE(buildJsCallScript(L"map.fit_$2", {L"a", L"b\"'"}, script, error));
    EXPECT_NE(script.Find(L"map.fit_$2(\"a\",\"b\\\"'\")"), -1) << plat::wideToUtf8(script.str());
}

TEST(WebBridge, StringLiteralsEscapeEverythingOutsidePrintableAscii)
{
    EXPECT_EQ(jsStringLiteral(L"b\"'\\"), L"\"b\\\"'\\\\\"");
    EXPECT_EQ(jsStringLiteral(L"\n\u2028\u00e9"), L"\"\\u000a\\u2028\\u00e9\"");
    // A character beyond 16 bits is written as its surrogate pair, here D83D and DE00 for 1F600.
    EXPECT_EQ(jsStringLiteral(L"\U0001F600"), L"\"\\ud83d\\ude00\"");
    EXPECT_EQ(jsStringLiteral(L"</script>"), L"\"</script>\"");
}

TEST(WebBridge, ScriptOutputGivesTheResultOrTheError)
{
    CString result;
    CString error;
    // The first character is the status and the rest the payload: 142 is success with result 42,
    // and a lone 1 is success with an empty result.
    EXPECT_TRUE(parseJsCallOutput(L"142", result, error));
    EXPECT_EQ(result, L"42");
    EXPECT_TRUE(parseJsCallOutput(L"1", result, error));
    EXPECT_EQ(result, L"");
    EXPECT_FALSE(parseJsCallOutput(L"0ReferenceError: Can't find variable: g", result, error));
    EXPECT_EQ(error, L"ReferenceError: Can't find variable: g");
    EXPECT_FALSE(parseJsCallOutput(L"", result, error));
    EXPECT_FALSE(error.IsEmpty());
}
