#pragma once
// Old sport documents for the session browser's legacy mode: a sport project opened by the
// project manager in a fresh folder, with users and their tracks stored as the old program
// stored them (named text fields of a "TypeTrack" line).

#include "SportFieldCache.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportUser.h"

#include "Platform/Utf.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlValue.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace sessionstest
{
// One track document's stored fields by name ("RacingType", "MarkedTrack", "UsedBcn", ...).
using DocFields = std::map<std::wstring, std::wstring>;

// "FieldStartTime" as stored: the FILETIME of a Unix time as "high low".
inline std::wstring storedStartTime(int64_t unixSeconds)
{
    const uint64_t ft = static_cast<uint64_t>(unixSeconds) * 10000000ULL + 116444736000000000ULL;
    return std::to_wstring(static_cast<int32_t>(ft >> 32)) + L" " +
           std::to_wstring(static_cast<int32_t>(static_cast<uint32_t>(ft)));
}

class LegacyDocs
{
public:
    // Opens a new sport project; the manager stays open until close().
    void open()
    {
        CSportProjMgr* mgr = CSportProjMgr::getInstance();
        mgr->close();
        mgr->initLib(CString(plat::utf8ToWide(testenv::makeTempDir("program"))));
        ASSERT_EQ(mgr->open(CString(plat::utf8ToWide(testenv::makeTempDir("sport")))), 0);
    }
    void close() { CSportProjMgr::getInstance()->close(); }

    static CSportUser* user(const wchar_t* name)
    {
        return CSportProjMgr::getInstance()->createUser(name, false);
    }

    // A track of the user, read from its stored fields as a program start would read it.
    static CSportTrack* track(CSportUser* owner, const wchar_t* name, const DocFields& fields)
    {
        hxlDoc_C* index = getHxlLib().getDoc();
        hxlLine_C* line = hxlCreateLine(index, name, getTrackType(), nullptr, nullptr);
        EXPECT_TRUE(line);
        for (const auto& [field, text] : fields)
            hxlCreateValue(index, text.c_str(), line, getTrackField(CString(field)));
        CSportTrack* t = CSportProjMgr::getInstance()->adoptTrack(
            std::make_unique<CSportTrack>(line, owner, owner->getPOIId()));
        owner->addTrack(t);
        return t;
    }
};
} // namespace sessionstest
