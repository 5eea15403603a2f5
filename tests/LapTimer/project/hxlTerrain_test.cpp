/*
 * Checks how a position becomes a terrain height: the position names a tile of a tenth of a
 * degree, the tile comes from the cache folder or else over HTTP, and one sample of it is the
 * height. The tests build tiles in memory, serve them from a loopback server or write them into
 * the cache, and then ask for heights. Since the server counts requests per path, a test can tell
 * a cached answer from a fetched one and show that nothing was asked for. Where no height can be
 * had, the expected answer is 0.
 */
#include "hxlTerrain.h"

#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// The sample (row, column) of a tile lies at row + column * 120, little-endian.
std::string tileBytes(const std::map<std::pair<int, int>, int16_t>& heights, size_t size = 28800)
{
    // 120 x 120 samples of two bytes make the default 28800; samples not named in the map stay 0.
    std::string bytes(size, '\0');
    for (const auto& [at, h] : heights)
    {
        // Sample (15, 52) is number 15 + 52 * 120 = 6255 and starts at byte 12510.
        const size_t i = static_cast<size_t>(at.first + at.second * 120) * 2;
        // A sample that does not fit whole into a shortened tile is left out.
        if (i + 1 < size)
        {
            // Low byte first: -301 is 0xFED3 and is stored as D3 FE.
            bytes[i] = static_cast<char>(h & 0xFF);
            bytes[i + 1] = static_cast<char>((h >> 8) & 0xFF);
        }
    }
    return bytes;
}

// A loopback tile service: serves the tiles it was given and counts every request.
class TileServer
{
public:
    // The port is bound before the thread starts, so address() is valid once the constructor
    // returns. Waiting for is_running() also means that the destructor's stop() meets a running
    // server.
    TileServer()
    {
        m_server.Get(R"(/tiles/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted before the lookup, so requests answered with 404 count as well.
            ++m_requests[req.matches[1].str()];
            auto it = m_tiles.find(req.matches[1].str());
            if (it == m_tiles.end())
            {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping makes listen_after_bind return, which lets the join finish. Both must come before
    // the members go, because the handler uses the mutex and the maps.
    ~TileServer()
    {
        m_server.stop();
        m_thread.join();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/tiles"; }
    void serve(const std::string& path, std::string bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tiles[path] = std::move(bytes);
    }
    int requests(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Asking for an unknown path adds an entry of 0, which leaves the sum in allRequests()
        // unchanged.
        return m_requests[path];
    }
    int allRequests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto& [path, count] : m_requests)
            n += count;
        return n;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards both maps: the handler runs on the server's threads while the test thread fills tiles
    // and reads counts.
    std::mutex m_mutex;
    std::map<std::string, std::string> m_tiles;
    std::map<std::string, int> m_requests;
};

const std::string kTaipeiTile = "DTED/e121/n25/018_018.dt";

TEST(hxlTerrain, TilePathsNameEachCellByItsWesternAndSouthernEdges)
{
    struct Case_S
    {
        double lat, lon;
        const char* expected;
    };
    const Case_S cases[] = {
        {25.3125, 121.34375, "DTED/e121/n25/018_018.dt"},
        {25.35, 121.35, "DTED/e121/n25/018_018.dt"},
        {0.05, 7.55, "DTED/e007/n0/030_000.dt"},
        {-33.95, -0.55, "DTED/w001/s34/024_000.dt"},
        {10.0, -100.05, "DTED/w101/n10/054_000.dt"},
        {10.0, 79.95, "DTED/e079/n10/054_000.dt"},
        {95.0, 10.0, ""},
        {10.0, 180.0, ""},
    };
    for (const Case_S& c : cases)
        EXPECT_EQ(hxlTerrain_C::tileRelativePath(c.lat, c.lon), c.expected) << c.lat << ", " << c.lon;
}

TEST(hxlTerrain, HeightsComeFromOneFetchedTileAndThenFromTheCache)
{
    TileServer server;
    // Rows follow the latitude and columns the longitude, 3 arc-seconds apart.
    server.serve(kTaipeiTile, tileBytes({{{15, 52}, 1234}, {{16, 52}, -301}, {{17, 52}, -300}}));
    const std::string cache = testenv::makeTempDir("terrain") + "/Lapmira";
    // Half a sample step, 1.5 arc-seconds. It moves a position to the middle of its row, so that
    // rounding cannot tip it into the neighbouring one.
    const double rowCentre = 1.0 / 1200 / 2;
    {
        hxlTerrain_C terrain(cache, [&] { return server.address(); });
        // The cell starts at 25.3, 121.3: 0.0125 * 1200 is row 15, and 0.04375 * 1200 = 52.5 falls
        // in column 52.
        EXPECT_EQ(terrain.getTerrainHeight(25.3125, 121.34375), 1234);
        // The stored -301 reads as 0 while -300 below is kept, so the limit lies between them.
        EXPECT_EQ(terrain.getTerrainHeight(25.3 + 16.0 / 1200 + rowCentre, 121.34375), 0);
        EXPECT_EQ(terrain.getTerrainHeight(25.3 + 17.0 / 1200 + rowCentre, 121.34375), -300);
        EXPECT_EQ(server.requests(kTaipeiTile), 1);
        EXPECT_EQ(testenv::readAll(cache + "/" + kTaipeiTile).size(), 28800u);
    }
    // A later run reads the stored tile without asking the service.
    hxlTerrain_C again(cache, [&] { return server.address(); });
    // The first object is gone by now, so this height can only come from the file in the shared
    // cache folder.
    EXPECT_EQ(again.getTerrainHeight(25.3125, 121.34375), 1234);
    EXPECT_EQ(server.allRequests(), 1);
}

TEST(hxlTerrain, AfterSixFailedTilesNoneIsFetchedAgainAndEachPathIsTriedOnce)
{
    TileServer server;
    const std::string cache = testenv::makeTempDir("terrain") + "/Lapmira";
    hxlTerrain_C terrain(cache, [&] { return server.address(); });
    // Seven latitudes a tenth of a degree apart fall into seven different cells, none of which the
    // server has.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(terrain.getTerrainHeight(40.05 + i * 0.1, 10.05), 0);
    EXPECT_EQ(server.allRequests(), 6);
    EXPECT_EQ(terrain.getFailedDownloads(), 6);
    EXPECT_EQ(server.requests("DTED/e010/n40/000_036.dt"), 0); // the seventh
    // Nothing half-made is left to be read as a tile later.
    for (const auto& e : fs::recursive_directory_iterator(cache))
        EXPECT_FALSE(e.is_regular_file()) << e.path();

    // A tried path is not asked for again, even once the service has the tile.
    TileServer other;
    other.serve("DTED/e010/n40/000_006.dt", tileBytes({}));
    // The count of failures belongs to the object, not to the cache folder: this one still fetches
    // a tile that failed for the first.
    hxlTerrain_C fresh(cache, [&] { return other.address(); });
    // The tile holds only zeros, so the height is 0 either way and the request count below carries
    // the check.
    EXPECT_EQ(fresh.getTerrainHeight(40.15, 10.05), 0);
    EXPECT_EQ(fresh.getTerrainHeight(40.15, 10.05), 0);
    EXPECT_EQ(other.requests("DTED/e010/n40/000_006.dt"), 1);
}

TEST(hxlTerrain, AShortTileGivesItsFirstHeightsAndZeroForTheRest)
{
    const std::string cache = testenv::makeTempDir("terrain") + "/Lapmira";
    fs::create_directories(cache + "/DTED/e121/n25");
    // 100 bytes: the first 50 heights, all of column 0.
    testenv::writeFile(cache + "/" + kTaipeiTile, tileBytes({{{10, 0}, 77}, {{49, 0}, 88}}, 100));
    // With an empty address, the short file in the cache is the only source.
    hxlTerrain_C terrain(cache, [] { return std::string(); });
    // Sample centres, clear of the cell edges.
    const double base = 25.3 + 0.5 / 1200;
    const double column0 = 121.3 + 0.5 / 1200;
    EXPECT_EQ(terrain.getTerrainHeight(base + 10.0 / 1200, column0), 77);
    // Row 49 fills bytes 98 and 99, the last of the file; row 50 would start at byte 100, past its
    // end.
    EXPECT_EQ(terrain.getTerrainHeight(base + 49.0 / 1200, column0), 88);
    EXPECT_EQ(terrain.getTerrainHeight(base + 50.0 / 1200, column0), 0);
}

TEST(hxlTerrain, WithoutATileAddressNothingIsFetchedAndHeightsAreZero)
{
    TileServer server;
    server.serve(kTaipeiTile, tileBytes({{{15, 52}, 1234}}));
    const std::string cache = testenv::makeTempDir("terrain") + "/Lapmira";
    std::string address;
    // The callback captures the string by reference, so a later change reaches the same object.
    hxlTerrain_C terrain(cache, [&] { return address; });
    EXPECT_EQ(terrain.getTerrainHeight(25.3125, 121.34375), 0);
    EXPECT_EQ(server.allRequests(), 0);
    EXPECT_FALSE(fs::exists(cache + "/" + kTaipeiTile));
    // The option set later takes effect at once.
    address = server.address() + "/";
    // The lookup made without an address must not mark the path as tried, or this one would not
    // fetch. The slash at the end of the address must not be doubled either, since the server
    // counts by exact path.
    EXPECT_EQ(terrain.getTerrainHeight(25.3125, 121.34375), 1234);
    EXPECT_EQ(server.requests(kTaipeiTile), 1);
}
} // namespace
