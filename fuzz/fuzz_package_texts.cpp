// The text parts of a session package, alone: a summary, a gate file and a roadbook, separated in
// the input by "@@@@", laid out as session 0 of an unpacked package and imported into a fresh
// installation (no databases). The first byte is the race type the user chooses. Every line is
// also read by the package's lenient number and name readers.
#include "PackageEnv.h"

#include "SessPackageFormat.h"
#include "SessPackageImport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::PackageEnv env;
    env.next();
    fuzz::Input in(data, size);
    fuzz::TickAllChooser chooser;
    chooser.raceType = in.byte() % 8;
    const std::string folder = fuzz::scratch() + "/package";
    fuzz::resetFolder(folder);
    const std::string summary = in.part("@@@@");
    const std::string gates = in.part("@@@@");
    const std::string roadbook = in.part("@@@@");
    auto put = [&](const std::string& name, const std::string& text) {
        fuzz::writeInput("package/" + name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    put("summary_0.txt", summary);
    put(chooser.raceType == 6 ? "bcn_0.bcn" : "bcn_0.bcns", gates);
    put("roadbook_0.txt", roadbook);

    for (const char* name : {"summary_0.txt", "bcn_0.bcns", "roadbook_0.txt"})
    {
        std::vector<CString> lines;
        readTextLines(CString(fuzz::wide(folder + "/" + name)), lines);
        volatile double sink = 0;
        for (const CString& line : lines)
            sink = sink + parsePackageInt(line) + parsePackageDouble(line) + isPackageEntryName(line) +
                   isPlainFileName(line);
        if (std::string(name) == "bcn_0.bcns")
            sink = sink + findTrackByBcnsLines(lines, CString());
        (void)sink;
    }

    std::vector<CString> ids;
    importSessionPackage(env.stores(), L"package.lqzx", CString(fuzz::wide(folder)), &ids, &chooser);
    if (ids.size() > 1)
        fuzz::fail("one summary imported as several sessions");
    return 0;
}
