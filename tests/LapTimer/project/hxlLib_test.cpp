/*
 * Checks that asking for the data folder creates it inside the documents folder, for one caller
 * and for several threads at once. Both tests use the shared library object and delete the
 * documents folder first, so the call has to make the parent as well.
 */
#include "hxlLib.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
TEST(hxlLibTest, DataFolderIsMadeInTheDocumentsFolderOnFirstUse)
{
    const std::filesystem::path documents = plat::documentsFolder();
    std::filesystem::remove_all(documents);

    const CString folder = getHxlLib().getDataFolder();
    EXPECT_EQ(plat::wideToUtf8(folder.str()), (documents / "Lapmira").string());
    EXPECT_TRUE(std::filesystem::is_directory(documents / "Lapmira"));

    // An unchanged write time indicates that the second call left the existing folder alone
    // instead of making it anew.
    const auto made = std::filesystem::last_write_time(documents / "Lapmira");
    EXPECT_EQ(getHxlLib().getDataFolder(), folder);
    EXPECT_EQ(std::filesystem::last_write_time(documents / "Lapmira"), made);
    EXPECT_NE(folder.Right(1), L"/");
}

TEST(hxlLibTest, ThreadsAskingAtOnceAllFindTheFolderMade)
{
    const std::filesystem::path documents = plat::documentsFolder();
    std::filesystem::remove_all(documents);

    constexpr int kThreads = 8;
    std::vector<std::string> seen(kThreads);
    std::vector<char> existed(kThreads, 0); // not vector<bool>: each thread writes its own element
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value, because the loop goes on changing i while the threads
        // run.
        threads.emplace_back([&, i] {
            seen[i] = plat::wideToUtf8(getHxlLib().getDataFolder().str());
            // Checked inside the thread: the folder must exist when the call returns, not just
            // after another thread has finished making it.
            existed[i] = std::filesystem::is_directory(seen[i]) ? 1 : 0;
        });
    }
    // The results may be read only after joining, since the threads write to them until then.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
    {
        EXPECT_EQ(seen[i], (documents / "Lapmira").string()) << i;
        EXPECT_TRUE(existed[i]) << i;
    }
}
} // namespace
