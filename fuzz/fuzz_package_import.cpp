// The whole import of a session package file (.lqzx) into a fresh installation: unpacking into a
// temporary folder, the checks on names and databases, the new sessions. Afterwards the temporary
// folder must hold what it held before (the import removes its work folder, whatever happened).
#include "PackageEnv.h"

#include "SessPackageImport.h"

#include "Platform/KnownFolders.h"

#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::PackageEnv env;
    env.next();
    fuzz::Input in(data, size);
    fuzz::TickAllChooser chooser;
    chooser.raceType = in.byte() % 8;
    const std::string package = fuzz::writeInput("package.lqzx", in.rest(), in.restSize());
    const std::set<std::string> before = fuzz::topLevel(plat::tempFolder());
    std::vector<CString> ids;
    importSessionPackageFile(env.stores(), CString(fuzz::wide(package)), &ids, &chooser);
    if (fuzz::topLevel(plat::tempFolder()) != before)
        fuzz::fail("the import left something in the temporary folder");
    if (ids.size() > static_cast<size_t>(fuzz::TickAllChooser::kMaxSessions))
        fuzz::fail("more sessions than summaries");
    return 0;
}
