/*
 * Creates, opens and resets user projects in fresh temporary folders, each made of the XML file
 * obuser.obx and the SQLite database obuser.poi. Opening parses the project file first and goes on
 * to the database only when that succeeds. Results are read from the returned document, the error
 * code, the state and the log. A failure uses the object up, so tests take a new object for each
 * independent case, while an open object can be reset or opened again.
 */
#include "zqUserProject.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlMap.h"

#include "LapTimer/project/ExpectedProjectSchema.h"
#include "LapTimer/project/SqlRows.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// What create writes for language 0, before line ends are converted.
const std::wstring kProjectText = L"<obPROJECT\n"
                                  L"    name=\"obuser\"\n"
                                  L"    language=\"EN\"\n"
                                  L"    poi=\"obuser.poi\"\n"
                                  L"    >\n"
                                  L"\n"
                                  L"</obPROJECT>\n";

// Puts the UTF-16LE byte order mark in front, as create does, but leaves single line feeds as they
// are; open accepts both forms.
std::string writeProjectFile(const std::string& folder, const std::wstring& text)
{
    const std::string path = folder + "/obuser.obx";
    testenv::writeFile(path, std::string("\xFF\xFE") + plat::wideToUtf16le(text));
    return path;
}

std::wstring wide(const std::string& s)
{
    return plat::utf8ToWide(s);
}
} // namespace

TEST(zqUserProject, CreateWritesTheProjectFileAndDatabaseThenOpenReadsThemBack)
{
    const std::string folder = testenv::makeTempDir("userproj");
    {
        // The inner scope destroys the project, so its files are closed before other programs and
        // a second object read them.
        zqUserProject_C project;
        hxlDoc_C* doc = project.create(wide(folder).c_str(), 0);
        ASSERT_TRUE(doc);
        EXPECT_EQ(project.getLastError(), 0);
        EXPECT_TRUE(project.isOpen());
        EXPECT_TRUE(doc->isOpen());
        EXPECT_STREQ(project.getLog().c_str(), L" Create DB ... \nCreate successfully. \n");
        EXPECT_STREQ(project.getDbPath(), wide(folder + "/obuser.poi").c_str());
    }
    const std::string file = folder + "/obuser.obx";
    // The text is built with single line feeds; the UTF-16LE writer ends each line with CR LF.
    std::wstring onDisk = kProjectText;
    // Inserting the carriage return pushes the line feed one place on, so the search has to skip
    // both. The first line feed is at 10: the return takes 10, the feed moves to 11 and the search
    // resumes at 12. Advancing by one would find the same feed forever.
    for (size_t at = 0; (at = onDisk.find(L'\n', at)) != std::wstring::npos; at += 2)
        onDisk.insert(at, 1, L'\r');
    EXPECT_EQ(testenv::readAll(file), std::string("\xFF\xFE") + plat::wideToUtf16le(onDisk));
    // Checks with a separate parser that the file is well-formed XML.
    const auto lint = testenv::runProcess({"xmllint", "--noout", file});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    // The database has the project schema, as the sqlite3 tool prints it, and the GLOBAL map.
    const auto schema = testenv::runProcess({"sqlite3", folder + "/obuser.poi", ".schema"});
    ASSERT_EQ(schema.exitCode, 0) << schema.output;
    std::string expected;
    // The order matters, as the whole output is compared as one string; an additional table would
    // fail the test too.
    for (const char* table : {"OB_HXLLib",  "TypeD",    "TagD", "FileD",  "ValD",   "NTag", "FTag",
                              "Val",        "CP",       "POI",  "WP",     "Line",   "Map",  "PropInt",
                              "PropDouble", "PropText", "VP",   "GPSLog", "VStyle", "VSTag"})
        expected += kExpectedSchema.at(table) + ";\n";
    EXPECT_EQ(schema.output, expected);
    EXPECT_EQ(sqlrows::query(folder + "/obuser.poi", "SELECT fName FROM Map;"), (sqlrows::Rows{{"GLOBAL"}}));

    zqUserProject_C again;
    hxlDoc_C* doc = again.open(wide(folder).c_str());
    ASSERT_TRUE(doc) << plat::wideToUtf8(again.getLog().c_str());
    EXPECT_EQ(again.getLanguage(), 0);
    EXPECT_EQ(again.getState(), zqUserProject_C::stateOpen);
    EXPECT_NE(std::wstring(again.getLog().c_str()).find(L" Generate DB ... \nOpen successfully. \n"),
              std::wstring::npos);
    EXPECT_EQ(doc->getGlobalMap()->getId(), 1u);
    // An open object opened again starts afresh.
    EXPECT_TRUE(again.open(wide(folder).c_str()));
    // Still one row: opening an existing database does not add a second GLOBAL map.
    EXPECT_EQ(sqlrows::query(folder + "/obuser.poi", "SELECT COUNT(*) FROM Map;")[0][0], "1");
}

TEST(zqUserProject, CreateWritesEachLanguageName)
{
    const std::string folder = testenv::makeTempDir("userproj");
    {
        // A folder given with its trailing separator.
        zqUserProject_C project;
        ASSERT_TRUE(project.create(wide(folder + "/").c_str(), 11));
    }
    const std::string bytes = testenv::readAll(folder + "/obuser.obx");
    // Also protects the subtraction below, which would wrap around for a file shorter than the
    // byte order mark.
    ASSERT_GT(bytes.size(), 2u);
    const std::wstring text = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    EXPECT_NE(text.find(L"    language=\"Korean\"\r\n"), std::wstring::npos);
    zqUserProject_C reader;
    ASSERT_TRUE(reader.open(wide(folder).c_str())) << plat::wideToUtf8(reader.getLog().c_str());
    // The file holds the name and not the number, so getting 11 back shows that both directions of
    // the mapping agree.
    EXPECT_EQ(reader.getLanguage(), 11);
}

TEST(zqUserProject, OpenRejectsFilesThatAreNotProjectFiles)
{
    struct Case
    {
        const char* what;
        std::wstring text; // empty: no project file at all
        int error;
        int language;
    };
    // The tag is left open so that each case can add its own attributes and ending.
    const std::wstring head = L"<obPROJECT name=\"obuser\" ";
    // The attributes are checked strictly: an unknown one, a missing poi or an unlisted language
    // name fails the parse, and so does text inside the root. Only language may be absent, and
    // then index 0 applies.
    const Case cases[] = {
        {"no project file", L"", zqUserProject_C::errParse, 0},
        {"extra attribute", head + L"language=\"EN\" poi=\"obuser.poi\" extra=\"1\"></obPROJECT>\n",
         zqUserProject_C::errParse, 0},
        {"language in lower case", head + L"language=\"english\" poi=\"obuser.poi\"></obPROJECT>\n",
         zqUserProject_C::errParse, 0},
        {"no poi attribute", head + L"language=\"EN\"></obPROJECT>\n", zqUserProject_C::errParse, 0},
        {"another root", L"<PROJECT name=\"obuser\" poi=\"obuser.poi\"></PROJECT>\n",
         zqUserProject_C::errParse, 0},
        {"not well formed", head + L"poi=\"obuser.poi\">\n", zqUserProject_C::errParse, 0},
        {"text in the root", head + L"poi=\"obuser.poi\">words</obPROJECT>\n", zqUserProject_C::errParse, 0},
        {"language missing is allowed", head + L"poi=\"other.poi\"></obPROJECT>\n", 0, 0},
        {"Korean", head + L"language=\"Korean\" poi=\"obuser.poi\"></obPROJECT>\n", 0, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string folder = testenv::makeTempDir("userproj");
        if (!c.text.empty())
            writeProjectFile(folder, c.text);
        zqUserProject_C project;
        hxlDoc_C* doc = project.open(wide(folder).c_str());
        EXPECT_EQ(project.getLastError(), c.error);
        if (c.error == 0)
        {
            ASSERT_TRUE(doc);
            EXPECT_EQ(project.getLanguage(), c.language);
            // The database is always the folder's obuser.poi, whatever the file names.
            EXPECT_TRUE(std::filesystem::exists(folder + "/obuser.poi"));
            continue;
        }
        EXPECT_EQ(doc, nullptr);
        EXPECT_EQ(project.getState(), zqUserProject_C::stateFailed);
        EXPECT_NE(std::wstring(project.getLog().c_str()).find(L"Error: failed to parse. \n"),
                  std::wstring::npos);
        // The parse fails before the database step, so no database file is left behind.
        EXPECT_FALSE(std::filesystem::exists(folder + "/obuser.poi"));
        // A failed object has no pool left; it refuses at once.
        EXPECT_EQ(project.open(wide(folder).c_str()), nullptr);
        // The code changes from errParse to errOpenInit although the folder is the same: the
        // second call stops before it reaches the file. The log is compared whole, so it holds
        // just the new message and nothing of the first attempt.
        EXPECT_EQ(project.getLastError(), zqUserProject_C::errOpenInit);
        EXPECT_STREQ(project.getLog().c_str(), L"Error: init project failed. \n");
    }
}

TEST(zqUserProject, FailureCodesOfFoldersAndDatabases)
{
    {
        zqUserProject_C project;
        EXPECT_EQ(project.open(nullptr), nullptr);
        EXPECT_EQ(project.getLastError(), zqUserProject_C::errOpenInit);
    }
    {
        zqUserProject_C project;
        EXPECT_EQ(project.create(nullptr, 0), nullptr);
        EXPECT_EQ(project.getLastError(), zqUserProject_C::errCreateInit);
        // Spent after the failure.
        EXPECT_EQ(project.create(wide(testenv::makeTempDir("userproj")).c_str(), 0), nullptr);
        EXPECT_EQ(project.getLastError(), zqUserProject_C::errCreateInit);
    }
    {
        zqUserProject_C project;
        // Create does not make missing folders on the way to the project.
        const std::string missing = testenv::makeTempDir("userproj") + "/not/there";
        EXPECT_EQ(project.create(wide(missing).c_str(), 0), nullptr);
        EXPECT_EQ(project.getLastError(), zqUserProject_C::errCreateInit);
    }
    {
        // A language index outside the table writes nothing.
        zqUserProject_C project;
        const std::string folder = testenv::makeTempDir("userproj");
        // Index 11 is accepted in the Korean test, so 12 tries the next number up. It is refused
        // before the project file is written.
        EXPECT_EQ(project.create(wide(folder).c_str(), 12), nullptr);
        EXPECT_EQ(project.getLastError(), zqUserProject_C::errCreateInit);
        EXPECT_FALSE(std::filesystem::exists(folder + "/obuser.obx"));
    }
    {
        // A database file that is not a database.
        const std::string folder = testenv::makeTempDir("userproj");
        // The project file is valid, so open gets past parsing and fails at the database, which
        // lacks the SQLite header.
        writeProjectFile(folder, kProjectText);
        testenv::writeFile(folder + "/obuser.poi", std::string(2048, 'z'));
        zqUserProject_C project;
        EXPECT_EQ(project.open(wide(folder).c_str()), nullptr);
        EXPECT_EQ(project.getLastError(), zqUserProject_C::errDatabase);
        EXPECT_NE(std::wstring(project.getLog().c_str()).find(L"Error: failed to generate DB. \n"),
                  std::wstring::npos);
        zqUserProject_C creator;
        // Create fails on the same file with the same code; only the log text tells the two apart.
        EXPECT_EQ(creator.create(wide(folder).c_str(), 0), nullptr);
        EXPECT_EQ(creator.getLastError(), zqUserProject_C::errDatabase);
        EXPECT_NE(std::wstring(creator.getLog().c_str()).find(L"Error: failed to create DB. \n"),
                  std::wstring::npos);
        // The file that was there is left alone.
        EXPECT_EQ(testenv::readAll(folder + "/obuser.poi"), std::string(2048, 'z'));
    }
}

TEST(zqUserProject, ResetBringsAnOpenProjectBackToNone)
{
    const std::string folder = testenv::makeTempDir("userproj");
    zqUserProject_C project;
    // A language other than 0, so that the reset below has something to clear.
    ASSERT_TRUE(project.create(wide(folder).c_str(), 5));
    project.reset();
    EXPECT_EQ(project.getState(), zqUserProject_C::stateNone);
    EXPECT_EQ(project.getDoc(), nullptr);
    EXPECT_EQ(project.getLanguage(), 0);
    EXPECT_EQ(project.getProjectFilePath(), nullptr);
    EXPECT_EQ(project.getLog().length(), 0);
    // Unlike after a failure, the object can be used again after a reset. The language 5 comes
    // back from the project file, as the object itself had dropped it.
    ASSERT_TRUE(project.open(wide(folder).c_str()));
    EXPECT_EQ(project.getLanguage(), 5);
}
