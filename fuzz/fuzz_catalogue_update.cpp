// One run of the official track catalogue update: the service's changed tracks (the TrackList
// answer, over a loopback HTTPS service) go into the catalogue with their fetched gate files,
// the unedited local copies go and the sessions on those tracks are analysed again. The first
// byte picks whether the catalogue starts empty and whether the update was asked for; then the
// answer, "@@@@", and the bytes every fetched file gets. A file may be fetched only into the
// catalogue's own folders under a plain name, and only the data folder's maps and TrackMap
// folders (one folder per track) may change.
#include "NewPaths.h"
#include "PackageEnv.h"
#include "WebEnv.h"

#include "CatalogueUpdate.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "ShellHelpers.h"
#include "SessListDb.h"
#include "TrackMapDb.h"
#include "hxlLib.h"

#include "Platform/Utf.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
class BytesFetcher : public trackFileFetcher_V
{
public:
    BytesFetcher(const std::string& data, const std::string& bytes) : m_data(data), m_bytes(bytes) {}

    bool fetchToFile(const CString& address, const CString& path) override
    {
        const std::string to = plat::wideToUtf8(path.str());
        std::string name;
        for (const char* folder : {"/maps/bcnx/", "/maps/png/"})
            if (to.starts_with(m_data + folder))
                name = to.substr(m_data.size() + std::strlen(folder));
        // Every file of an update arrives in the update's own work folder first and moves into
        // the catalogue only once all of them are there.
        if (name.empty() && isInsideTempWorkFolder(path))
        {
            const std::filesystem::path fetched(to);
            if (fetched.parent_path().filename().string().starts_with("lapmira-catalogue-"))
                name = fetched.filename().string();
        }
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            fuzz::fail("a track file fetched to " + to);
        if (!plat::wideToUtf8(address.str()).starts_with("http"))
            fuzz::fail("a file fetched from " + plat::wideToUtf8(address.str()));
        std::ofstream(to, std::ios::binary | std::ios::trunc) << m_bytes;
        return true;
    }

private:
    std::string m_data;
    std::string m_bytes;
};

class QuietFrame : public catalogueFrame_V
{
public:
    void reCalculateSession(int) override {}
    void postRefreshViews() override {}
    bool startTrackImagePhase() override { return true; }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::WebEnv web;
    static fuzz::PackageEnv env;
    env.next();
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const std::string answer = in.part("@@@@");
    const std::string file(reinterpret_cast<const char*>(in.rest()), in.restSize());
    web.next();
    web.service().answer("TrackList", answer);

    const std::string dataFolder = plat::wideToUtf8(getHxlLib().getDataFolder().str());
    CTrackMapDb& maps = CTrackMapDb::getInstance();
    if (pick & 1)
    {
        std::error_code ec;
        std::filesystem::remove_all(dataFolder + "/TrackMap", ec);
        std::filesystem::remove_all(dataFolder + "/maps/bcnx", ec);
        maps.rootAt(CString(fuzz::wide(dataFolder)));
    }
    maps.getLatestUpdateDate();
    CRegistrySetting::g_SetTrackMapDownloaded((pick & 4) != 0);
    fuzz::NewPaths paths;
    paths.begin();

    BytesFetcher fetcher(dataFolder, file);
    QuietFrame frame;
    CatalogueUpdateInputs_S inputs;
    inputs.maps = &maps;
    inputs.localTracks = &CLocalTrackDb::getInstance();
    inputs.sessions = CSessListDb::getInstance();
    inputs.changedTracks = [&](int since) { return web.client().getUpdatedTrackList(since); };
    inputs.fetcher = &fetcher;
    runCatalogueUpdate(inputs, frame, (pick & 2) != 0);
    paths.check("the catalogue update", {dataFolder + "/maps", dataFolder + "/TrackMap"});
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(plat::wideToUtf8(tempWorkBaseFolder().str()), ec))
        if (entry.path().filename().string().starts_with("lapmira-catalogue-"))
            fuzz::fail("the update's work folder left behind: " + entry.path().string());

    const std::string trackMaps = dataFolder + "/TrackMap/";
    for (const std::string& path : fuzz::listTree(dataFolder + "/TrackMap"))
    {
        const std::string rest = path.substr(trackMaps.size());
        const size_t slash = rest.find('/');
        if (slash != std::string::npos && rest.find('/', slash + 1) != std::string::npos)
            fuzz::fail("a track's files below its own folder: " + path);
    }
    return 0;
}
