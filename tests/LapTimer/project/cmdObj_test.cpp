/*
 * These tests check how commands are registered, dispatched by name and written to the journal. A
 * small command object follows the path of a real one: the registry calls a static handler, the
 * handler reads its arguments by key, and the body runs between beginCmd and endCmd. The registry
 * is shared by the whole process, so names registered by one test stay taken, and the test of the
 * journal file runs in its own process.
 */
#include "CmdRegistry.h"
#include "cmdObj.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/OwnProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
// A command object of the tests' own, built like the application's: a static table, a body
// that the windows would call directly, handlers that read their arguments by key.
class CLapNoteCmdObj : public cmdObj_V
{
public:
    // Handlers are static functions without an object, so they reach the body and its counter
    // through this one instance.
    static CLapNoteCmdObj* getInstance()
    {
        static CLapNoteCmdObj instance;
        return &instance;
    }

    // The flag is what turns a second call into a no-op; the count must match the length of
    // s_table.
    void registerCommands() override { registerTableOnce(s_bRegistered, 5, s_table); }

    // Succeeds for a non-empty note.
    CmdResult* setLapNote(int64_t lapId, const wchar_t* note)
    {
        // Static, so the returned pointer stays valid after the call. The next call writes to the
        // same object, so a caller must read the result before running the body again.
        static CmdResult result;
        zqJsonValue_C args(jsonObject);
        args.addMember(L"id", new zqJsonValue_C(static_cast<long long>(lapId)));
        args.addMember(L"note", new zqJsonValue_C(note));
        // The arguments must be complete by now, because the journal line is built from them: id
        // 12 appears there as "id" : 12.
        beginCmd(result, L"lapNoteSet", args);
        ++m_nBodyRuns;
        // The outcome becomes the code and the "return" text: "apex" gives 1 and "true", an empty
        // note gives 2 and "false".
        return endCmd(result, note && *note);
    }

    // Counts runs of the body, which lets a test tell whether a dispatch reached setLapNote or
    // another handler.
    int m_nBodyRuns = 0;

private:
    static CmdResult* onSetLapNote(zqJsonValue_C* args)
    {
        // A missing or non-text note becomes an empty string, which the body then reports as
        // failure.
        const zqJsonValue_C* note = args ? args->member(L"note") : nullptr;
        const wchar_t* text = note && note->getString() ? note->getString() : L"";
        return getInstance()->setLapNote(args ? args->member(L"id")->getInt64() : 0, text);
    }

    static CmdResult* onClearLapNotes(zqJsonValue_C*)
    {
        // This result never passes through beginCmd or endCmd, so a dispatch to this handler
        // succeeds without running the body.
        static CmdResult untouched;
        return &untouched;
    }

    static bool s_bRegistered;
    static const CmdTableEntry_S s_table[5];
};

bool CLapNoteCmdObj::s_bRegistered = false;
// Two of the five entries are meant to be refused: the second has no name and the third repeats
// lapNoteSet with another handler. Valid entries follow them, so stopping at the first refusal
// would show.
const CmdTableEntry_S CLapNoteCmdObj::s_table[5] = {
    {L"lapNoteSet", CLapNoteCmdObj::onSetLapNote},    {nullptr, CLapNoteCmdObj::onClearLapNotes},
    {L"lapNoteSet", CLapNoteCmdObj::onClearLapNotes}, {L"lapNoteClearAll", CLapNoteCmdObj::onClearLapNotes},
    {L"lapNoteSet2", CLapNoteCmdObj::onSetLapNote},
};
} // namespace

TEST(cmdObj, ACommandRegisteredOnAWorkerDispatchesOnAnyThread)
{
    // The join completes the registration before the main thread dispatches, so the test is about
    // visibility across threads and not about a race.
    std::thread([] {
        getCmdRegistry()->registerCommand(L"lapNoteFromWorker", [](zqJsonValue_C*) -> CmdResult* {
            static CmdResult result;
            return &result;
        });
    }).join();
    zqJsonValue_C args(jsonObject);
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"lapNoteFromWorker", &args));
}

TEST(cmdObj, TableRegistersOnceAndRefusedEntriesLeaveTheRest)
{
    CLapNoteCmdObj* obj = CLapNoteCmdObj::getInstance();
    obj->registerCommands();
    obj->registerCommands();
    // The duplicate entry did not replace the first handler: dispatching runs the body.
    zqJsonValue_C args(jsonObject);
    args.addMember(L"id", new zqJsonValue_C(9));
    args.addMember(L"note", new zqJsonValue_C(L"late braking"));
    // The instance is shared with the other tests, so the counter is compared with its value here
    // and not with zero.
    const int before = obj->m_nBodyRuns;
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"lapNoteSet", &args));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"lapNoteSet2", &args));
    // Had the duplicate entry won, lapNoteSet would have gone to onClearLapNotes and the counter
    // would have risen by one only.
    EXPECT_EQ(obj->m_nBodyRuns, before + 2);
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"lapNoteClearAll", &args));
    EXPECT_FALSE(getCmdRegistry()->dispatch(L"lapNoteUnknown", &args));
    // The names are taken: registering one again is refused.
    EXPECT_FALSE(getCmdRegistry()->registerCommand(L"lapNoteClearAll",
                                                   [](zqJsonValue_C*) -> CmdResult* { return nullptr; }));
}

TEST(cmdObj, BodyResultIsItsOwnAndTheJournalKeepsACopy)
{
    CLapNoteCmdObj* obj = CLapNoteCmdObj::getInstance();
    CmdResult* ok = obj->setLapNote(3, L"apex");
    EXPECT_EQ(ok->code, 1);
    // "return" holds the text "true", not the literal.
    ASSERT_EQ(ok->value.getType(), jsonObject);
    ASSERT_EQ(ok->value.getObject()->size(), 1u);
    EXPECT_STREQ(ok->value.getObject()->at(L"return")->getString(), L"true");
    EXPECT_EQ(getCmdRegistry()->result().code, 1);
    EXPECT_EQ(getCmdRegistry()->result().value.toString(true), L" { \"return\" : \"true\" } ");

    CmdResult* failed = obj->setLapNote(3, L"");
    EXPECT_EQ(failed, ok); // one static result per body
    EXPECT_EQ(failed->code, 2);
    // The registry's copy follows the latest call: it held 1 after the first note and holds 2 now.
    EXPECT_EQ(getCmdRegistry()->result().code, 2);
    EXPECT_EQ(getCmdRegistry()->result().value.toString(true), L" { \"return\" : \"false\" } ");
}

TEST(cmdObj, BodyCalledDirectlyWritesItsJournalLine)
{
    // Opening a journal changes the shared registry, so this is done in a separate process to
    // leave the other tests unaffected.
    testenv::inOwnProcess([] {
        const std::string callLog = testenv::makeTempDir() + "/cmdLog.cmd";
        getCmdRegistry()->open(plat::utf8ToWide(callLog).c_str(), nullptr);
        CLapNoteCmdObj::getInstance()->setLapNote(12, L"T1 \"Eau Rouge\"");
        const std::string bytes = testenv::readAll(callLog);
        // The file starts with the UTF-16 little-endian byte order mark FF FE. Quotes inside the
        // note are escaped with a backslash, and the line ends in two carriage returns and a line
        // feed, which the comparison checks byte for byte.
        EXPECT_EQ(bytes, "\xFF\xFE" + plat::wideToUtf16le(L"lapNoteSet( { \"id\" : 12 , \"note\" : "
                                                          L"\"T1 \\\"Eau Rouge\\\"\" } );\r\r\n"));
        EXPECT_EQ(getCmdRegistry()->result().code, 1);
    });
}
