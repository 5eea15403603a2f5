#include "hxlLib.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
TEST(hxlLibTest, DataFolderIsMadeInTheDocumentsFolderOnFirstUse)
{
    const std::filesystem::path documents = plat::documentsFolder();
    std::filesystem::remove_all(documents);

    const CString folder = getHxlLib().getDataFolder();
    EXPECT_EQ(plat::wideToUtf8(folder.str()), (documents / "Lapmira").string());
    EXPECT_TRUE(std::filesystem::is_directory(documents / "Lapmira"));

    const auto made = std::filesystem::last_write_time(documents / "Lapmira");
    EXPECT_EQ(getHxlLib().getDataFolder(), folder);
    EXPECT_EQ(std::filesystem::last_write_time(documents / "Lapmira"), made);
    EXPECT_NE(folder.Right(1), L"/");
    EXPECT_EQ(&getHxlLib(), &getHxlLib());
}
} // namespace
