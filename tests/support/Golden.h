#pragma once
// Whole texts against reviewed golden files (UTF-8) under the source tree's tests folder.
// LAPMIRA_UPDATE_GOLDEN=1 rewrites them instead: review the diff before committing.

#include "Platform/Utf.h"
#include "Platform/mfc/CString.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace testenv
{
inline void expectGolden(const std::string& folder, const std::string& name, const CString& text)
{
    const std::string path = std::string(LAPMIRA_SOURCE_DIR) + "/tests/" + folder + "/" + name;
    const std::string utf8 = plat::wideToUtf8(text.str());
    if (std::getenv("LAPMIRA_UPDATE_GOLDEN"))
    {
        std::ofstream(path, std::ios::binary) << utf8;
        return;
    }
    EXPECT_EQ(readAll(path), utf8) << name;
}
} // namespace testenv
