/*
 * Exercises the command table and the journal of zqCmdJournal_C: handlers are registered and
 * dispatched by name, calls are written as lines of text, and such lines are read back and
 * dispatched again. The handlers append what they receive to one shared vector, which the fixture
 * clears before each test, so a single comparison checks which calls arrived, in what order and
 * with what arguments. Journal files are UTF-16 little-endian behind a byte-order mark, and small
 * helpers convert to and from that form. Tests that open a journal run in a process of their own,
 * since an open journal holds the program information, of which only one instance may be alive.
 */
#include "zqCmdJournal.h"

#include "zqJsonReader.h"
#include "zqSysInfo.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/OwnProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the handlers below were called with, as JSON text.
std::vector<std::wstring> g_calls;

// A null argument is recorded as "<null>", which keeps a call without arguments distinct from one
// with an empty object.
CmdResult* recordAlpha(zqJsonValue_C* args)
{
    g_calls.push_back(L"alpha" + (args ? args->toString(true) : std::wstring(L"<null>")));
    return nullptr;
}

CmdResult* recordBeta(zqJsonValue_C* args)
{
    g_calls.push_back(L"beta" + (args ? args->toString(true) : std::wstring(L"<null>")));
    return nullptr;
}

// Records the name alone, so the expected text is the same whatever arguments are dispatched.
CmdResult* recordGamma(zqJsonValue_C*)
{
    g_calls.push_back(L"gamma");
    return nullptr;
}

// The parsed tree outlives the reader, which goes away on return; the returned pointer owns it.
std::unique_ptr<zqJsonValue_C> parse(const char* json)
{
    zqJsonReader_C reader;
    return std::unique_ptr<zqJsonValue_C>(reader.parseStringA(json));
}

std::string utf16File(const std::wstring& text)
{
    return "\xFF\xFE" + plat::wideToUtf16le(text);
}

// The journal file as text after its byte-order mark; a marker when the mark is missing.
std::wstring journalText(const std::string& path)
{
    const std::string bytes = testenv::readAll(path);
    // A file shorter than two bytes also leaves here. Otherwise the size passed below,
    // bytes.size() - 2, would wrap around to a huge value.
    if (bytes.substr(0, 2) != "\xFF\xFE")
        return L"<no byte-order mark>";
    return plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

std::wstring wide(const std::string& path)
{
    return plat::utf8ToWide(path);
}

class zqCmdJournalTest : public testing::Test
{
protected:
    // The vector is global and would otherwise carry calls over from a test run earlier in the
    // same process.
    void SetUp() override { g_calls.clear(); }
};
} // namespace

TEST_F(zqCmdJournalTest, RegistrationRefusesNullAndDuplicateNamesAndKeepsTheRest)
{
    zqCmdJournal_C journal;
    const CmdTableEntry_S table[] = {
        {L"alpha", recordAlpha}, {nullptr, recordBeta}, {L"alpha", recordBeta},
        {L"noHandler", nullptr}, {L"beta", recordBeta},
    };
    // Unusable entries are skipped without ending the registration. Of these five, the first
    // "alpha" and "beta" go in, and the second "alpha" does not replace the handler already there.
    journal.registerCommands(5, table);
    EXPECT_FALSE(journal.registerCommand(L"beta", recordGamma));
    EXPECT_TRUE(journal.registerCommand(L"gamma", recordGamma));

    // A name built in another buffer finds the handler: lookups intern the text first.
    std::wstring name = L"alp";
    name += L"ha";
    auto args = parse(R"({"id": 7})");
    EXPECT_TRUE(journal.dispatch(name.c_str(), args.get()));
    EXPECT_TRUE(journal.dispatch(L"beta", args.get()));
    EXPECT_TRUE(journal.dispatch(L"gamma", nullptr));
    // A name without a handler, an unknown name and a null name all return false and call nothing,
    // so only three calls are recorded.
    EXPECT_FALSE(journal.dispatch(L"noHandler", args.get()));
    EXPECT_FALSE(journal.dispatch(L"delta", args.get()));
    EXPECT_FALSE(journal.dispatch(nullptr, args.get()));
    EXPECT_EQ(g_calls,
              (std::vector<std::wstring>{L"alpha { \"id\" : 7 } ", L"beta { \"id\" : 7 } ", L"gamma"}));
}

TEST_F(zqCmdJournalTest, ManyCommandsStayFindable)
{
    // More names than the table has buckets times its growth limit would need.
    zqCmdJournal_C journal;
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(journal.registerCommand((L"cmd" + std::to_wstring(i)).c_str(), recordGamma));
    // Sampling every seventh name after all insertions shows that entries are still found once the
    // table holds 3000 of them.
    for (int i = 0; i < 3000; i += 7)
        ASSERT_TRUE(journal.dispatch((L"cmd" + std::to_wstring(i)).c_str(), nullptr)) << i;
    // Duplicates are still recognised in the large table, even for the name added last.
    EXPECT_FALSE(journal.registerCommand(L"cmd2999", recordAlpha));
}

TEST_F(zqCmdJournalTest, AnObjectsCommandsReachItUntilItTakesThemBack)
{
    zqCmdJournal_C journal;
    struct Owner_S
    {
        const wchar_t* name;
    };
    // The lambda captures nothing, so it converts to a plain function pointer. The object reaches
    // it as the untyped owner, the pointer that was given at registration.
    const auto record = [](void* owner, zqJsonValue_C*) -> CmdResult* {
        g_calls.push_back(static_cast<Owner_S*>(owner)->name);
        return nullptr;
    };
    const CmdMethodEntry_S table[] = {{L"alpha", record}, {L"beta", record}, {L"noMethod", nullptr}};
    Owner_S first{L"first"};
    Owner_S second{L"second"};
    // The plain handler takes "beta" before either table is registered, so the first owner gets
    // only "alpha" and the second gets nothing yet.
    journal.registerCommand(L"beta", recordBeta);
    journal.registerCommands(3, table, &first);
    // Taken names stay their first owner's, a plain handler's too.
    journal.registerCommands(3, table, &second);
    EXPECT_TRUE(journal.dispatch(L"alpha", nullptr));
    EXPECT_TRUE(journal.dispatch(L"beta", nullptr));
    EXPECT_FALSE(journal.dispatch(L"noMethod", nullptr));
    // The second takes back nothing of the first's; the first's go, and the name is free again.
    journal.forgetCommands(3, table, &second);
    EXPECT_TRUE(journal.dispatch(L"alpha", nullptr));
    journal.forgetCommands(3, table, &first);
    EXPECT_FALSE(journal.dispatch(L"alpha", nullptr));
    // The table passed to forgetCommands lists "beta" too, but that name belongs to the plain
    // handler and stays registered.
    EXPECT_TRUE(journal.dispatch(L"beta", nullptr));
    // Now that "alpha" is free the same table succeeds for the second owner, while "beta" is still
    // taken.
    journal.registerCommands(3, table, &second);
    EXPECT_TRUE(journal.dispatch(L"alpha", nullptr));
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"first", L"beta<null>", L"first", L"beta<null>", L"second"}));
}

TEST_F(zqCmdJournalTest, ResultIsADeepCopyAndAnEmptyValueDropsTheOldOne)
{
    zqCmdJournal_C journal;
    EXPECT_EQ(journal.result().code, 0);
    EXPECT_EQ(journal.result().value.getType(), jsonNone);

    auto value = parse(R"({"return": "true"})");
    journal.setResult(1, *value);
    // The source is changed after it was stored. The result must still read "true", which it would
    // not if it shared the member with the source.
    value->member(L"return")->setString(L"false");
    EXPECT_EQ(journal.result().code, 1);
    EXPECT_EQ(journal.result().value.toString(true), L" { \"return\" : \"true\" } ");

    // Without a journal file a command still runs and records its outcome.
    journal.logCall(L"alpha", *value);
    EXPECT_FALSE(journal.isCallLogOpen());
    // Both parts of the result are replaced together: the code becomes 2 and the earlier object is
    // gone rather than kept beside the new code.
    journal.setResult(2, zqJsonValue_C());
    EXPECT_EQ(journal.result().code, 2);
    EXPECT_EQ(journal.result().value.getType(), jsonNone);
}

TEST_F(zqCmdJournalTest, ReadEntrySplitsNameAndArguments)
{
    struct Case_S
    {
        std::wstring line;
        bool accepted;
        std::wstring name;
        std::wstring args;
    };
    const std::wstring longArgs(8191 - 3, L'x'); // "a(" + args + ")" makes 8191 characters
    // The name is everything before the first parenthesis and the arguments are everything after
    // it, closing characters included: "a(b(c));" splits into "a" and "b(c));". An empty name is
    // accepted, but a line with nothing after the parenthesis is refused. The longest accepted
    // line has 8191 characters.
    const std::vector<Case_S> cases = {
        {L"saveProject( { \"id\" : 3 } );\r\r\n", true, L"saveProject", L" { \"id\" : 3 } );"},
        {L"a(b(c));\r\n", true, L"a", L"b(c));"},
        // A line feed without a carriage return before it neither ends the line nor is kept,
        // and a lone carriage return is dropped.
        {L"a(1\n2\r3);\r\n", true, L"a", L"123);"},
        {L"a(z)", true, L"a", L"z)"}, // the end of the file ends the last line
        {L"(x);\r\n", true, L"", L"x);"},
        {L"noParenthesis;\r\n", false, L"", L""},
        {L"name(\r\n", false, L"", L""},
        {L"", false, L"", L""},
        {L"a(" + longArgs + L")\r\n", true, L"a", longArgs + L")"},
        {L"a(" + longArgs + L"))\r\n", false, L"", L""}, // 8192 characters
        {L"a(" + longArgs + longArgs + L")\r\n", false, L"", L""},
    };
    const std::string path = testenv::makeTempDir() + "/entries.cmd";
    for (const Case_S& c : cases)
    {
        // No byte-order mark is written here, because readEntry is handed the open file with its
        // position at the first character of the line.
        testenv::writeFile(path, plat::wideToUtf16le(c.line));
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const wchar_t* name = nullptr;
        const wchar_t* args = nullptr;
        const bool accepted = zqCmdJournal_C::readEntry(file, &name, &args);
        std::fclose(file);
        // Some lines run to thousands of characters, so only the first 40 go into a failure
        // message.
        const std::string shown = plat::wideToUtf8(c.line.substr(0, 40));
        ASSERT_EQ(accepted, c.accepted) << shown;
        // The pointers start as null and are only turned into strings for an accepted line, since
        // building a string from null is undefined.
        if (accepted)
        {
            EXPECT_EQ(std::wstring(name), c.name) << shown;
            EXPECT_EQ(std::wstring(args), c.args) << shown;
        }
    }
}

TEST_F(zqCmdJournalTest, ReplayDispatchesEachLineUpToTheFirstRefusedOne)
{
    zqCmdJournal_C journal;
    journal.registerCommand(L"alpha", recordAlpha);
    journal.registerCommand(L"beta", recordBeta);
    const std::string path = testenv::makeTempDir() + "/cmdLog.cmd";
    // An unregistered command is passed over, but a line that cannot be split ends the replay. The
    // last "alpha" is therefore never dispatched, although it is well formed.
    testenv::writeFile(path, utf16File(L"alpha( { \"name\" : \"Spa \\\"B\\\"\" , \"n\" : 2 } );\r\r\n"
                                       L"unknown( {  } );\r\r\n"
                                       L"beta( [ 1 , 2 ] );\r\r\n"
                                       L"no parenthesis here\r\r\n"
                                       L"alpha( { } );\r\r\n"));
    journal.replay(wide(path).c_str());
    // Members come out in name order, so "n" precedes "name" although the file has them the other
    // way round.
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"alpha { \"n\" : 2 , \"name\" : \"Spa \\\"B\\\"\" } ",
                                                  L"beta [ 1 , 2 ] "}));

    g_calls.clear();
    // A missing file and a null path both end quietly without a single dispatch.
    journal.replay(wide(path + ".missing").c_str());
    journal.replay(nullptr);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(zqCmdJournalTest, JournalFileLinesAndDump)
{
    testenv::inOwnProcess([] {
        const std::string dir = testenv::makeTempDir();
        const std::string callLog = dir + "/cmdLog.cmd";
        const std::string dumpLog = dir + "/dump.log";
        // Existing content shows that opening starts the journal afresh: none of this text may
        // appear in the comparison below.
        testenv::writeFile(callLog, "old content");
        zqCmdJournal_C journal;
        journal.open(wide(callLog).c_str(), wide(dumpLog).c_str());
        ASSERT_TRUE(journal.isCallLogOpen());
        const zqSysInfo_C* info = journal.sysInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->programName(), L"test_core");
        // The byte-order mark is already in the dump file before any line has been dumped.
        EXPECT_EQ(testenv::readAll(dumpLog), "\xFF\xFE");

        zqJsonValue_C empty(jsonObject);
        journal.logCall(L"gpsReconnect", empty);
        auto options = parse(R"({"unit": "imperial", "latlng": "dms", "separateTrackInterval": "30"})");
        journal.logCall(L"toolOptions", *options);
        // The path holds backslashes and quotes, which have to be escaped again on writing so that
        // the line can be parsed back. "ids" is given after "path" but is written before it,
        // because members are ordered by name.
        auto exportArgs = parse(R"({"id": 12, "path": "C:\\tracks\\Zolder \"GP\".kml", "ids": [1, 2]})");
        journal.logCall(L"exportTrack", *exportArgs);
        // On disk at once, while the journal is still open.
        EXPECT_EQ(journalText(callLog), L"gpsReconnect( {  } );\r\r\n"
                                        L"toolOptions( { \"latlng\" : \"dms\" , \"separateTrackInterval\" : "
                                        L"\"30\" , \"unit\" : \"imperial\" } );\r\r\n"
                                        L"exportTrack( { \"id\" : 12 , \"ids\" :  [ 1 , 2 ]  , \"path\" : "
                                        L"\"C:\\\\tracks\\\\Zolder \\\"GP\\\".kml\" } );\r\r\n");
        // A dumped line ends in one carriage return and a line feed, whereas a logged call ends in
        // two carriage returns and a line feed.
        journal.dumpLine(L"dumped");
        EXPECT_EQ(testenv::readAll(dumpLog), utf16File(L"dumped\r\n"));

        // Opened again, with the same program information. Without a dump file the dump text
        // goes to the call journal; a journal that cannot be created stays closed.
        journal.open(wide(callLog).c_str(), wide(dir + "/missing/dump.log").c_str());
        EXPECT_EQ(journal.sysInfo(), info);
        journal.dumpLine(L"into the journal");
        // The whole file is compared, so this also shows that reopening discarded the three calls
        // logged before.
        EXPECT_EQ(testenv::readAll(callLog), utf16File(L"into the journal\r\n"));
        journal.open(wide(dir + "/missing/cmdLog.cmd").c_str(), nullptr);
        EXPECT_FALSE(journal.isCallLogOpen());
        journal.logCall(L"gpsReconnect", zqJsonValue_C(jsonObject));
        journal.dumpLine(L"lost");
        // The failed open also let go of the previous journal: neither the call nor the dumped
        // text may land in the old file.
        EXPECT_EQ(testenv::readAll(callLog), utf16File(L"into the journal\r\n"));
    });
}

TEST_F(zqCmdJournalTest, SecretsAreJournalledMasked)
{
    testenv::inOwnProcess([] {
        const std::string callLog = testenv::makeTempDir() + "/cmdLog.cmd";
        zqCmdJournal_C journal;
        journal.open(wide(callLog).c_str(), nullptr);
        // Masking depends on the member name and applies at every depth here: at the top, in a
        // nested object and in an object inside an array. The number under "accessToken" is
        // replaced by a string as well. "keyboard" must stay readable, so a bare search for "key"
        // in the name would mask too much.
        auto args = parse(R"({"user": "ann", "Password": "hunter2", "wifi": {"ssid": "pit", "wpaKey": "k3y"},
                              "logins": [{"accessToken": 991, "pwd": "x"}], "keyboard": "de"})");
        journal.logCall(L"login", *args);
        const std::wstring text = journalText(callLog);
        EXPECT_EQ(text,
                  L"login( { \"Password\" : \"***\" , \"keyboard\" : \"de\" , \"logins\" :  [  { "
                  L"\"accessToken\" : \"***\" , \"pwd\" : \"***\" }  ]  , \"user\" : \"ann\" , \"wifi\" :  "
                  L"{ \"ssid\" : \"pit\" , \"wpaKey\" : \"***\" }  } );\r\r\n");
        EXPECT_EQ(text.find(L"hunter2"), std::wstring::npos);
        // The caller's arguments are left as they were.
        EXPECT_STREQ(args->member(L"Password")->getString(), L"hunter2");
    });
}

TEST_F(zqCmdJournalTest, AJournalWrittenIsReplayedWithTheSameArguments)
{
    testenv::inOwnProcess([] {
        const std::string callLog = testenv::makeTempDir() + "/cmdLog.cmd";
        // The name mixes a letter outside ASCII, a JSON escape that the parser decodes and a
        // symbol that needs two UTF-16 units, so a loss in either direction of the file conversion
        // would show. The coordinates do the same for fractional numbers.
        auto moveArgs = parse(R"({"id": 4, "lat": 50.4372, "lon": 5.9714, "name": "Eau Rouge ü \u2603 🏁"})");
        {
            // The inner scope destroys the writing journal, and with it the open file, before the
            // second journal reads that file.
            zqCmdJournal_C journal;
            journal.open(wide(callLog).c_str(), nullptr);
            journal.logCall(L"beta", *moveArgs);
            journal.logCall(L"alpha", zqJsonValue_C(jsonObject));
        }
        zqCmdJournal_C replaying;
        replaying.registerCommand(L"alpha", recordAlpha);
        replaying.registerCommand(L"beta", recordBeta);
        g_calls.clear();
        replaying.replay(wide(callLog).c_str());
        // The empty object logged for "alpha" arrives as an object again, not as a null argument.
        EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"beta" + moveArgs->toString(true), L"alpha {  } "}));
    });
}
