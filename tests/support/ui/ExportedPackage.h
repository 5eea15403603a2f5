#pragma once
// A session package made the user's way, for the path tests that import one into the real
// program: runs read from a lap timer's drive by the program's frame in this process, an hour
// apart on the drive's own track (BCN01, three gates, four laps each), and packed by the package
// export. And the import of a package into a started program by keys, as a user does it.

#include "SessPackageExport.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/KilledProgram.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testenv
{
constexpr int32_t kPackageFirstStart = 1683878400;

class ExportedPackageMaker : public DrivePathFixture
{
public:
    void TestBody() override {}

    std::string make(int runs)
    {
        SetUp();
        const std::string package = makeTempDir("package") + "/" + std::to_string(runs) + " runs.lqzx";
        LapTimerDrive drive;
        drive.writeConfig("VX-5200RR", "Kim");
        const std::vector<double> gates{drive.straight(0) + 100, drive.straight(1) + 100,
                                        drive.straight(2) + 160};
        for (int k = 0; k < runs; ++k)
            drive.addDeviceTrackRun("230512" + std::to_string(10 + k), {20, 20, 20, 20},
                                    kPackageFirstStart + k * 3600, "BCN01", gates, 30);
        bool exported = false;
        if (startProgram())
        {
            importFromDrive(drive, [](ModalScript& script) { chooseAll(script); });
            std::vector<CString> ids;
            const int last = m_pFrame->deviceImport().lastSessionId();
            for (int id = last - runs + 1; id <= last; ++id)
                ids.push_back(CString(std::to_wstring(id)));
            exported = exportSessionPackage(&ids, CString(plat::utf8ToWide(package)), true, true);
        }
        TearDown();
        return exported ? package : std::string();
    }
};

// The package of `runs` runs, made once per test program; empty when it could not be made.
inline const std::string& exportedPackage(int runs)
{
    static std::map<int, std::string> made;
    auto it = made.find(runs);
    if (it == made.end())
        it = made.emplace(runs, ExportedPackageMaker().make(runs)).first;
    return it->second;
}

// `text` as an xdotool (POSIX extended) regex that matches it alone.
inline std::string literally(const std::string& text)
{
    std::string out = "^";
    for (char c : text)
    {
        if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out + "$";
}

// File > "Import sessions..." ("Read data from device..." is off without a drive: the menu opens
// on the item after it, and the import is the next), the package's path typed into the open
// dialog, and the package chooser saved with every session ticked, as it opens.
inline testing::AssertionResult importPackageByKeys(const CProgram& program, const std::string& package)
{
    if (auto chosen = program.chooseFileByKeys({"alt+f", "Down", "Return"}, package); !chosen)
        return chosen;
    const std::string title = literally("Lapmira - " + package);
    std::string chooser;
    if (auto shown = program.waitWindow(title, &chooser); !shown)
        return shown << " (the package chooser)";
    if (auto reached = program.tabTo(chooser, "Save"); !reached)
        return reached;
    return program.pressInto(chooser, {"space"});
}

// The package of `runs` runs imported by keys into a started program, done once every run is
// stored whole (no message box may come meanwhile).
inline testing::AssertionResult importWholePackage(const CProgram& program, const CUserHome& home, int runs)
{
    if (auto imported = importPackageByKeys(program, exportedPackage(runs)); !imported)
        return imported;
    return program.answerMessagesUntil(
        {},
        [&] {
            const std::vector<Stored_S> s = home.sessions();
            if (s.size() != static_cast<size_t>(runs))
                return false;
            for (const Stored_S& one : s)
                if (!isWhole(one))
                    return false;
            return true;
        },
        "every run of the package stored whole");
}

// A workspace a first start made and stored the package of `runs` runs in, by keys, and the
// program ended the usual way: what the tests of a later start find on the disk.
inline testing::AssertionResult storeRunsAndEnd(const CUserHome& home, const CDeadline& deadline, int runs)
{
    CProgram first(home, deadline);
    if (auto ready = first.waitReady(); !ready)
        return ready << "\n" << home.logUtf8();
    if (auto stored = importWholePackage(first, home, runs); !stored)
        return stored << "\n" << testing::PrintToString(home.sessions());
    if (const int status = first.stop(); status != 0)
        return testing::AssertionFailure() << "the first start ended with " << status << "\n"
                                           << home.logUtf8();
    return testing::AssertionSuccess();
}
} // namespace testenv
