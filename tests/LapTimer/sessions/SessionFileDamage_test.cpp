/*
 * Checks how point stores and gate files are judged readable or damaged, and how a damaged store
 * is described to the user. Good content is built first and then altered as bytes in a temporary
 * folder, so a case differs from a whole file in a known way. A missing file counts as readable in
 * both checks, and so does a store that is merely locked. The last test holds a background look
 * inside its read while its checker is destroyed.
 */
#include "SessionFileDamage.h"

#include "LangString.h"
#include "SessDb.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/LockWaitProbe.h"
#include "support/StoreDamage.h"
#include "support/StoreLock.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// A point store of a few pages, as an import writes it.
std::string wholeStore(const std::string& folder)
{
    const std::string path = folder + "/whole.db";
    CSessDb db(wide(path));
    // Enough points to fill several pages; the first test insists on more than 16384 bytes before
    // it applies its changes.
    std::vector<WayPoint_S> points(2000);
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i].id = static_cast<int>(i + 1);
        points[i].rcr[0] = 'T';
        points[i].time = 1700000000 + static_cast<int>(i);
        points[i].lat = 48.0 + i * 1e-5;
        points[i].lon = 11.0 + i * 1e-5;
    }
    EXPECT_TRUE(db.insertWayPoints(points.data(), static_cast<int>(points.size())));
    return testenv::readAll(path);
}

// Only what the file itself says makes it damaged; the file is only read.
TEST(SessionFileDamage, AStoreIsDamagedOnlyWhenSqliteSaysSo)
{
    const std::string folder = testenv::makeTempDir("damage");
    const std::string whole = wholeStore(folder);
    ASSERT_GT(whole.size(), 16384u);
    for (const testenv::StoreDamage_S& c : testenv::storeDamages())
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one change does not carry over into the next.
        std::string bytes = whole;
        c.change(bytes);
        const std::string path = folder + "/store.db";
        testenv::writeFile(path, bytes);
        CString reason;
        EXPECT_EQ(CSessionFileDamage::storeReadable(wide(path), &reason), !c.damaged);
        // Verdict and reason go together: a damaged store gives a text, a readable one leaves it
        // empty.
        EXPECT_EQ(reason.IsEmpty(), !c.damaged) << plat::wideToUtf8(reason.str());
        EXPECT_EQ(testenv::readAll(path), bytes) << "only read";
    }
    CString reason;
    EXPECT_TRUE(CSessionFileDamage::storeReadable(wide(folder + "/missing.db"), &reason));
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.db")) << "a look makes no file";
}

// What the user reads of a damaged store is that it is damaged, in the display language; SQLite's
// own words are kept for the debug log. A whole store another program holds locked is not damaged.
TEST(SessionFileDamage, ADamagedStoreIsSaidInTheDisplayLanguageAndALockedOneIsNotDamaged)
{
    const std::string folder = testenv::makeTempDir("said");
    const std::string whole = wholeStore(folder);
    const std::string path = folder + "/sess_1.db";
    // Half of the bytes keep the start of the file but lose its later pages.
    testenv::writeFile(path, whole.substr(0, whole.size() / 2));
    CSessionFileDamage::Damaged_S damaged;
    damaged.path = wide(path);
    ASSERT_FALSE(CSessionFileDamage::storeReadable(damaged.path, &damaged.reason));
    ASSERT_FALSE(damaged.reason.IsEmpty());
    // The language is shared state, so it is switched just for these two texts and set back before
    // they are compared.
    setLangStringLanguage(1041);
    const std::wstring said = sessionFileDamageText(damaged).str();
    const std::wstring damage = langString(2905).str();
    setLangStringLanguage(kLangEnglishUS);
    EXPECT_NE(said.find(damage), std::wstring::npos) << plat::wideToUtf8(said);
    EXPECT_EQ(said.find(damaged.reason.str()), std::wstring::npos) << plat::wideToUtf8(said);

    testenv::writeFile(path, whole);
    // The file is whole, but the look cannot get past the exclusive lock and has to give up
    // waiting. The count of waits shows that it really met the lock; without that, the good result
    // would prove nothing.
    testenv::CStoreLock other(path, testenv::CStoreLock::kExclusive);
    ASSERT_TRUE(other.held());
    testenv::CLockWaitProbe probe(testenv::CLockWaitProbe::kHolderNeverLetsGo);
    CString reason;
    EXPECT_TRUE(CSessionFileDamage::storeReadable(wide(path), &reason));
    EXPECT_GT(probe.waits(), 0);
    EXPECT_TRUE(reason.IsEmpty()) << plat::wideToUtf8(reason.str());
}

TEST(SessionFileDamage, AGateFileIsReadOnlyWhenEveryLineIsAWholeGate)
{
    const std::string folder = testenv::makeTempDir("gates");
    // A full line has 69 characters with its line end. The first 40 stop in the fourth field at
    // 48.0002, and the first 64 keep one digit of the heading, 9. Such remains still parse as
    // numbers, so a line without its line end cannot be taken as complete.
    const std::string gate = "0, 48.0000000000, 11.0000000000, 48.0002000000, 11.0000000000, 90.0\r\n";
    // One bad line spoils the whole file, even beside good gates. The heading may be left out if
    // the line is otherwise complete. A latitude of 148 parses as a number but lies beyond 90.
    const struct
    {
        const char* name;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"one gate", gate, true},
        {"a gate without its heading", "3, 48.0, 11.0, 48.0002, 11.0\r\n", true},
        {"a gate among junk", "####\r\n" + gate + "north, south\r\n", false},
        {"cut inside a number", gate + gate.substr(0, 40), false},
        {"cut before the heading", gate + gate.substr(0, 64), false},
        {"a field not a whole number", "0, 48.0x, 11.0, 48.0002, 11.0, 90.0\r\n", false},
        {"the last line without its line end", gate.substr(0, gate.size() - 2), false},
        {"junk", "\x01\x02 not a gate\r\n12, north, south\r\n", false},
        {"a gate off the globe", "0, 148.0, 11.0, 148.0002, 11.0, 90.0\r\n", false},
        {"empty (a new track)", "", true},
        {"blank lines", "\r\n \r\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/1.bcns";
        testenv::writeFile(path, c.bytes);
        EXPECT_EQ(CSessionFileDamage::gateFileReadable(wide(path)), c.readable);
    }
    EXPECT_TRUE(CSessionFileDamage::gateFileReadable(wide(folder + "/missing.bcns")));
}
} // namespace

// The look off the GUI thread is the checker's: held inside its read while the checker ends, it
// finishes and gives its result before the end does, so nothing reads through a checker that is
// gone (a window closed during a look ended the checker under it).
TEST(SessionFileDamage, ALookInTheBackgroundEndsBeforeItsChecker)
{
    const std::string workspace = testenv::makeTempDir("workspace");
    std::filesystem::create_directories(workspace + "/sessions");
    testenv::writeFile(workspace + "/sessions/sess_7.db",
                       "not a database, and long enough to be read as one");
    SessList_S session;
    session.id = 7;

    // Held by pointer so that the test can end the checker at a chosen moment.
    auto checker = std::make_unique<CSessionFileDamage>(CString(), nullptr);
    std::promise<void> reading;
    std::promise<void> goOn;
    // The hook keeps its own copy of this future; a plain std::future could not be copied into it.
    std::shared_future<void> released = goOn.get_future().share();
    checker->setBeforeRead([&reading, released](const CString&) {
        // A promise can be set only once, so a second read would throw here. The workspace holds a
        // single file for session 7.
        reading.set_value();
        released.wait();
    });
    std::atomic<bool> answered{false};
    size_t found = 0;
    checker->checkInBackground(session, wide(workspace),
                               [&](std::vector<CSessionFileDamage::Damaged_S> damaged) {
                                   // Written before the atomic flag, so a thread that sees
                                   // answered as true also sees this count.
                                   found = damaged.size();
                                   answered = true;
                               });
    // From here on the look is inside its read and cannot finish until it is let go.
    reading.get_future().wait();
    // Another thread lets go because reset() blocks until the look has ended; releasing it after
    // reset() would hang the test.
    std::thread letGo([&goOn] { goOn.set_value(); });
    checker.reset();
    EXPECT_TRUE(answered) << "the checker ended before its look";
    EXPECT_EQ(found, 1u);
    letGo.join();
}
