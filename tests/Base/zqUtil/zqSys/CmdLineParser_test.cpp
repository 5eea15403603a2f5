/*
 * Checks a command line parser that collects switches beginning with a slash or dash, with an
 * optional value after a colon, into entries ordered by key. One test compares the full list of
 * entries for many lines; the other covers lookups, case handling and repeated parsing.
 */
#include "CmdLineParser.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

Entries entriesOf(const CCmdLineParser& p)
{
    Entries out;
    CString key, value;
    for (auto pos = p.begin(); !p.isEnd(pos);)
    {
        pos = p.getNext(pos, key, value);
        out.emplace_back(key.str(), value.str());
    }
    return out;
}
} // namespace

TEST(CmdLineParser, CommandLinesGiveTheirSwitches)
{
    struct Case
    {
        const wchar_t* line;
        Entries expected;
    };
    // Keys are lowercased and a repeated key keeps its first value. A dash inside a word starts a
    // switch too, so "a-b" gives b, unless it belongs to a value, as in /play:a-b. A switch
    // without a key is dropped.
    const Case cases[] = {
        {L"/usr/bin/lapmira --Restart", {{L"-restart", L""}, {L"usr/bin/lapmira", L""}}},
        {L"app.exe /log:C:\\x\\cmdLog.cmd -dump:\"C:\\my dir\\d.log\" /play",
         {{L"dump", L"C:\\my dir\\d.log"}, {L"log", L"C:\\x\\cmdLog.cmd"}, {L"play", L""}}},
        {L"app /ReadLog", {{L"readlog", L""}}},
        {L"app /a:1 /a:2", {{L"a", L"1"}}},
        {L"app /key:", {{L"key", L""}}},
        {L"app /:value", {}},
        {L"app -x:\"abc", {{L"x", L"abc"}}},
        {L"C:\\My-Tools\\app.exe /log:x", {{L"log", L"x"}, {L"tools\\app.exe", L""}}},
        {L"app /play:a-b /next", {{L"next", L""}, {L"play", L"a-b"}}},
        {L"app /play a-b", {{L"b", L""}, {L"play", L""}}},
        {L"", {}},
        {L"app.exe plain words", {}},
        {L"app /", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "line " << (&c - cases));
        CCmdLineParser parser(c.line);
        EXPECT_EQ(entriesOf(parser), c.expected);
    }
}

TEST(CmdLineParser, LookupsAndCaseSensitivity)
{
    CCmdLineParser loose(L"app /ReadLog /log:j.cmd /dump:");
    EXPECT_TRUE(loose.hasKey(L"readLog"));
    EXPECT_TRUE(loose.hasKey(L"readlog"));
    EXPECT_FALSE(loose.hasValue(L"readlog"));
    EXPECT_TRUE(loose.hasValue(L"LOG"));
    EXPECT_STREQ(loose.getValue(L"log"), L"j.cmd");
    // A switch without a value gives an empty string, a missing one null, so callers must check
    // before using the pointer.
    EXPECT_STREQ(loose.getValue(L"dump"), L"");
    EXPECT_EQ(loose.getValue(L"play"), nullptr);
    CString value = L"unchanged";
    EXPECT_FALSE(loose.getValueInto(L"play", value));
    EXPECT_EQ(value, L"unchanged");
    EXPECT_TRUE(loose.getValueInto(L"log", value));
    EXPECT_EQ(value, L"j.cmd");

    CCmdLineParser strict(L"app /ReadLog", true);
    EXPECT_TRUE(strict.hasKey(L"ReadLog"));
    EXPECT_FALSE(strict.hasKey(L"readLog"));

    CCmdLineParser later;
    later.parse(nullptr);
    EXPECT_TRUE(entriesOf(later).empty());
    later.parse(L"app /a");
    // Each parse starts afresh; the entry from the line before is gone.
    later.parse(L"app /b");
    EXPECT_EQ(entriesOf(later), (Entries{{L"b", L""}}));
}
