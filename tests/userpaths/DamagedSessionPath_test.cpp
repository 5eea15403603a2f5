// A session's files damaged between two runs of the real program, met the user's way. The first
// run imports two runs of one track from a session package the program exported; between the
// runs a session's point store is cut in half or emptied (as a disk fault leaves it) or the
// track's gate file is cut inside a number. The next start says which file is damaged, in the
// display language, and choosing the session again says it again. The track's gates the user
// kept, imported for the track (Beacon > Import track), are a change that analyses every session
// of the track again: a session whose point store is damaged is refused, said once more and its
// files stay byte for byte, while the other keeps its laps; a damaged gate file is replaced by
// the user's, and both sessions are timed on it again.
//
// And a session package whose point file entry fails its zip checksum: File > Import sessions
// stops with the cause and stores no part of any session.

#include "LangString.h"

#include "Platform/Utf.h"
#include "support/DisplayLanguageStore.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/KilledProgram.h"
#include "support/ui/ExportedPackage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;
using testenv::Stored_S;

// The text `id` of the language's table with its first %s as `path`, up to its second %s (the
// system's words, not the program's): what a box that names the file must hold.
std::string textNaming(WORD language, int id, const std::string& path)
{
    const WORD was = getLangStringLanguage();
    setLangStringLanguage(language);
    std::wstring text = langString(id).str();
    setLangStringLanguage(was);
    const size_t first = text.find(L"%s");
    if (first == std::wstring::npos)
        return plat::wideToUtf8(text);
    const std::wstring file = plat::utf8ToWide(path);
    text.replace(first, 2, file);
    const size_t second = text.find(L"%s", first + file.size());
    if (second != std::wstring::npos)
        text.resize(second);
    return plat::wideToUtf8(text);
}

// The one gate file of the package's track.
std::string trackGateFile(const CUserHome& home)
{
    const std::vector<std::string> names = testenv::namesIn(home.gateFolder());
    return names.size() == 1 ? home.gateFolder() + "/" + names[0] : std::string();
}

// Every file of a session in the sessions folder, with its size and a hash of its bytes.
std::map<std::string, std::string> filesOfSession(const CUserHome& home, int id)
{
    std::map<std::string, std::string> files;
    const std::string mark = "_" + std::to_string(id);
    for (const std::string& name : testenv::namesIn(home.sessionsDir()))
    {
        const size_t at = name.find(mark);
        if (at != std::string::npos && !std::isdigit(static_cast<unsigned char>(name[at + mark.size()])))
        {
            const std::string bytes = testenv::readAll(home.sessionsDir() + "/" + name);
            files[name] = std::to_string(bytes.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return files;
}

// A gate file's bytes (UTF-16LE after its mark, or narrow) without the last gate line: the
// track's gates as the user kept them once, with one split fewer.
std::string withoutLastGate(const std::string& bytes)
{
    const bool wide = bytes.compare(0, 2, "\xFF\xFE") == 0;
    const std::string lineEnd = wide ? std::string("\r\0\n\0", 4) : std::string("\r\n");
    const size_t last = bytes.rfind(lineEnd, bytes.size() - lineEnd.size() - 1);
    return last == std::string::npos ? std::string() : bytes.substr(0, last + lineEnd.size());
}

// The bytes cut just after the first digit that follows the last decimal point: the last line
// ends inside a number, as a write stopped there leaves it.
std::string cutInsideANumber(const std::string& bytes)
{
    const bool wide = bytes.compare(0, 2, "\xFF\xFE") == 0;
    const size_t step = wide ? 2 : 1;
    const size_t dot = wide ? bytes.rfind(std::string(".\0", 2)) : bytes.rfind('.');
    return dot == std::string::npos ? std::string() : bytes.substr(0, dot + 2 * step);
}

enum class File_E
{
    kPoints,
    kGates,
};

struct SessionDamage_S
{
    const char* name;
    File_E file;
    std::function<std::string(const std::string&)> apply;
    WORD language;
    int textId;
};

void PrintTo(const SessionDamage_S& d, std::ostream* out)
{
    *out << d.name;
}

constexpr WORD kEnglish = 1033;
constexpr WORD kGerman = 1031;

const SessionDamage_S kSessionDamages[] = {
    {"point store cut in half", File_E::kPoints, [](const std::string& b) { return b.substr(0, b.size() / 2); },
     kEnglish, 2481},
    {"point store emptied, in German", File_E::kPoints, [](const std::string&) { return std::string(); }, kGerman,
     2487},
    {"gate file cut inside a number", File_E::kGates, cutInsideANumber, kEnglish, 2483},
};

std::string caseName(const char* text)
{
    std::string name;
    for (const char* p = text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class DamagedSessionPath : public testing::TestWithParam<SessionDamage_S>
{
protected:
    void SetUp() override { ASSERT_FALSE(testenv::exportedPackage(2).empty()) << "the package could not be made"; }
};
} // namespace

TEST_P(DamagedSessionPath, IsSaidAtStartAndAgainAndNothingIsWrittenIntoIt)
{
    const SessionDamage_S& damage = GetParam();
    CDeadline deadline;
    CUserHome home;
    ASSERT_TRUE(testenv::storeRunsAndEnd(home, deadline, 2));
    const std::vector<Stored_S> before = home.sessions();
    ASSERT_EQ(before.size(), 2u);
    // The list shows the newest run first, and the start makes its last row, the older run,
    // the session shown: that one is damaged.
    const Stored_S& damaged = before[0].startTime < before[1].startTime ? before[0] : before[1];
    const Stored_S& other = &damaged == &before[0] ? before[1] : before[0];
    const std::string gateFile = trackGateFile(home);
    ASSERT_FALSE(gateFile.empty()) << testing::PrintToString(testenv::namesIn(home.gateFolder()));
    const std::string gates = testenv::readAll(gateFile);
    const std::string damagedPath = damage.file == File_E::kPoints
                                        ? home.sessionsDir() + "/sess_" + std::to_string(damaged.id) + ".db"
                                        : gateFile;
    const std::string whole = testenv::readAll(damagedPath);
    const std::string cut = damage.apply(whole);
    ASSERT_NE(cut, whole);
    testenv::writeFile(damagedPath, cut);
    if (damage.language != kEnglish)
        testenv::storeDisplayLanguage(home, damage.language);
    const std::map<std::string, std::string> damagedFiles = filesOfSession(home, damaged.id);
    const std::map<std::string, std::string> otherFiles = filesOfSession(home, other.id);
    const std::string said = textNaming(damage.language, damage.textId, damagedPath);

    CProgram again(home, deadline);
    // The start shows the damaged session and says which file cannot be read.
    ASSERT_TRUE(again.answerMessage(said)) << home.logUtf8();
    ASSERT_TRUE(again.waitReady()) << home.logUtf8();

    // The session chosen again in the list (twelve Tabs over the top row and the tree reach the
    // list, on the row shown): said again.
    ASSERT_TRUE(again.focus(again.mainWindow()));
    again.press(std::vector<std::string>(12, "Tab"));
    again.press({"Return"});
    ASSERT_TRUE(again.answerMessage(said)) << home.logUtf8();

    // The track's gates as the user kept them once, one split fewer, imported for the track of
    // the session shown (Beacon > Import track): every session of the track is analysed again.
    // A damaged point store's session is refused and said once more; a damaged gate file is
    // replaced by the user's, and both sessions are timed on it again.
    const bool points = damage.file == File_E::kPoints;
    const std::string kept = testenv::makeTempDir("stick") + "/kept gates.bcns";
    const std::string fewer = withoutLastGate(gates);
    ASSERT_FALSE(fewer.empty()) << gates;
    testenv::writeFile(kept, fewer);
    const std::string refused = "[CSessionReanalysis] session " + std::to_string(damaged.id) + " refused";
    ASSERT_TRUE(again.chooseFileByKeys({"alt+b", "Return"}, kept)) << home.logUtf8();
    // Done once the other session is analysed and the damaged one either refused or (the fault)
    // written: the checks below tell which.
    ASSERT_TRUE(again.answerMessagesUntil(
        points ? std::vector<std::string>{said} : std::vector<std::string>{},
        [&] {
            return testenv::readAll(gateFile) == fewer && filesOfSession(home, other.id) != otherFiles &&
                   ((points && home.logUtf8().find(refused) != std::string::npos) ||
                    filesOfSession(home, damaged.id) != damagedFiles);
        },
        "every session of the track analysed on the kept gates, or refused"))
        << home.logUtf8();
    ASSERT_EQ(again.stop(), 0) << home.logUtf8();

    if (points)
        EXPECT_EQ(filesOfSession(home, damaged.id), damagedFiles) << "the damaged session was written";
    else
        EXPECT_EQ(home.log().find(L"refused"), std::wstring::npos) << home.logUtf8();
    const std::vector<Stored_S> after = home.sessions();
    ASSERT_EQ(after.size(), 2u);
    for (const Stored_S& s : after)
    {
        if (points && s.id == damaged.id)
            continue;
        EXPECT_TRUE(isWhole(s)) << testing::PrintToString(s);
        EXPECT_EQ(s.laps, other.laps) << testing::PrintToString(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSessionPath, testing::ValuesIn(kSessionDamages),
                         [](const testing::TestParamInfo<SessionDamage_S>& info) {
                             return caseName(info.param.name);
                         });

namespace
{
uint32_t le32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t le16(const std::string& b, size_t at)
{
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The names of a package's entries, as its central directory lists them.
std::vector<std::string> entryNames(const std::string& zip)
{
    std::vector<std::string> names;
    for (size_t at = 0; at + 46 < zip.size(); ++at)
        if (le32(zip, at) == 0x02014b50)
            names.push_back(zip.substr(at + 46, le16(zip, at + 28)));
    return names;
}

// The package with the stored checksum of its entry `entry` changed, in its local header and in
// the central directory: the entry unpacks to its bytes, which then fail the checksum.
std::string withChecksumFailing(std::string zip, const std::string& entry)
{
    int changed = 0;
    for (size_t at = 0; at + 46 < zip.size(); ++at)
    {
        const uint32_t sig = le32(zip, at);
        const bool local = sig == 0x04034b50;
        if (!local && sig != 0x02014b50)
            continue;
        const size_t nameLength = le16(zip, at + (local ? 26 : 28));
        if (nameLength == entry.size() && zip.compare(at + (local ? 30 : 46), nameLength, entry) == 0)
        {
            const size_t crc = at + (local ? 14 : 16);
            zip[crc] = static_cast<char>(zip[crc] ^ 0x5a);
            ++changed;
        }
    }
    return changed == 2 ? zip : std::string();
}
} // namespace

// File > Import sessions with a package whose last point file fails its checksum: the import
// stops naming that file, and nothing of any session is stored.
TEST(DamagedSessionPackage, AnEntryWhoseChecksumFailsStopsTheImportWithItsCauseAndStoresNothing)
{
    const std::string& whole = testenv::exportedPackage(2);
    ASSERT_FALSE(whole.empty()) << "the package could not be made";
    const std::string exported = testenv::readAll(whole);
    // The second session's point file.
    std::string entry;
    for (const std::string& name : entryNames(exported))
        if (name.rfind("sess_", 0) == 0)
            entry = name;
    const std::string bytes = withChecksumFailing(exported, entry);
    ASSERT_FALSE(bytes.empty()) << "no point file in the package once: " << testing::PrintToString(entryNames(exported));
    const std::string package = testenv::makeTempDir("stick") + "/damaged.lqzx";
    testenv::writeFile(package, bytes);

    CDeadline deadline;
    CUserHome home;
    CProgram program(home, deadline);
    ASSERT_TRUE(program.waitReady()) << home.logUtf8();
    const std::vector<std::string> folder = testenv::namesIn(home.sessionsDir());
    // Said before the chooser: no session of the package is offered.
    ASSERT_TRUE(program.chooseFileByKeys({"alt+f", "Down", "Return"}, package)) << home.logUtf8();
    std::string said;
    ASSERT_TRUE(program.answerMessage(textNaming(kEnglish, 2831, entry), &said)) << home.logUtf8();
    EXPECT_NE(said.find("could not be stored"), std::string::npos) << said;
    EXPECT_TRUE(program.window(testenv::literally("Lapmira - " + package)).empty()) << "the chooser came up";
    EXPECT_EQ(home.sessions().size(), 0u) << testing::PrintToString(home.sessions());
    EXPECT_EQ(testenv::namesIn(home.sessionsDir()), folder);
    EXPECT_EQ(program.stop(), 0) << home.logUtf8();
}
