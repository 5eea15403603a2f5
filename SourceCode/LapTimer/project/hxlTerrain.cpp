/*
 * Turns a position into a terrain height by finding its 0.1-degree cell, loading that cell's tile
 * and picking one sample. cellsOf does the arithmetic for both the file name and the memory index,
 * so the two agree on the cell. getTerrainHeight looks in memory first, then loadElevationTile
 * tries the disk and at last a download. Failures come out as height 0.
 */
#include "hxlTerrain.h"

#include "Download.h"
#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// Divided by kCellsPerDegree this gives 120 samples per cell side, which must stay equal to
// kTileSide.
constexpr int kSamplesPerDegree = 1200; // 3 arc-seconds
constexpr int kCellsPerDegree = 10;
constexpr int kLonCells = 3600;
constexpr int kLatCells = 1800;
// A tile is 28,800 bytes; anything much larger is not a tile and is not kept.
constexpr size_t kMaxDownloadBytes = 64 * 1024;

// One coordinate split into its 0.1-degree cell (signed: 1213 for 121.3 to 121.4, -6 for -0.6
// to -0.5) and the sample inside it, counted in 3 arc-second steps from the cell's edge nearer
// 0 degrees. Both come from one integer, so a position on a cell edge never reads one cell's
// samples from another cell's tile.
struct Axis_S
{
    int cell = 0;
    int sample = 0;
};

// For 121.375 there are 145650 steps, giving cell 1213 and sample 90. For -0.5625 there are 675
// steps, so k is 5, the cell is -6 and the sample 75. The extra one below zero keeps cell 0 for
// positive values alone.
bool splitAxis(double value, double limit, Axis_S& out)
{
    if (!std::isfinite(value) || value < -limit || value >= limit)
        return false;
    const long long steps = static_cast<long long>(std::floor(std::fabs(value) * kSamplesPerDegree));
    const int k = static_cast<int>(steps / (kSamplesPerDegree / kCellsPerDegree));
    out.sample = static_cast<int>(steps % (kSamplesPerDegree / kCellsPerDegree));
    out.cell = value < 0 ? -(k + 1) : k;
    return true;
}

// The degree folder and the minutes of the cell's western (southern) edge inside that degree;
// cells west (south) of 0 are named by the degree's western (southern) edge.
void nameAxis(int cell, char positive, char negative, const char* degreeFormat, char* folder, size_t size,
              int& minutes)
{
    if (cell >= 0)
    {
        std::snprintf(folder, size, degreeFormat, positive, cell / kCellsPerDegree);
        minutes = (cell % kCellsPerDegree) * 6;
    }
    else
    {
        const int c = -cell;
        // Rounds up to the degree's outer edge: cell -6 gives degree 1 and (10 - 6) * 6 = 24
        // minutes, while cell -10 gives degree 1 and 0 minutes.
        const int degree = (c + kCellsPerDegree - 1) / kCellsPerDegree;
        std::snprintf(folder, size, degreeFormat, negative, degree);
        minutes = (degree * kCellsPerDegree - c) * 6;
    }
}

bool cellsOf(double latitude, double longitude, Axis_S& lat, Axis_S& lon)
{
    // The range checks matter at the lower limits: a latitude of exactly -90 passes splitAxis but
    // yields cell -901, which would index before the array.
    return splitAxis(latitude, 90.0, lat) && splitAxis(longitude, 180.0, lon) &&
           lon.cell + kLonCells / 2 >= 0 && lon.cell + kLonCells / 2 < kLonCells &&
           lat.cell + kLatCells / 2 >= 0 && lat.cell + kLatCells / 2 < kLatCells;
}
} // namespace

std::string terrainCacheFolder()
{
    // A relative or empty XDG_CACHE_HOME is ignored in favour of the home folder.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string base = cache && *cache == '/' ? std::string(cache) : plat::homeFolder() + "/.cache";
    return base + "/Lapmira";
}

hxlTerrain_C::hxlTerrain_C(std::string cacheFolder, std::function<std::string()> tileAddress)
    : m_strCacheFolder(std::move(cacheFolder)), m_tileAddress(std::move(tileAddress)), m_columns(kLonCells)
{}

hxlTerrain_C::~hxlTerrain_C() = default;

std::string hxlTerrain_C::tileRelativePath(double latitude, double longitude)
{
    Axis_S lat, lon;
    if (!cellsOf(latitude, longitude, lat, lon))
        return {};
    // Latitude -33.9375 with longitude 151.25 gives cells -340 and 1512, hence
    // DTED/e151/s34/012_000.dt.
    char lonFolder[16], latFolder[16], name[32];
    int lonMinutes = 0, latMinutes = 0;
    nameAxis(lon.cell, 'e', 'w', "%c%.3d", lonFolder, sizeof lonFolder, lonMinutes);
    nameAxis(lat.cell, 'n', 's', "%c%d", latFolder, sizeof latFolder, latMinutes);
    std::snprintf(name, sizeof name, "%.3d_%.3d.dt", lonMinutes, latMinutes);
    return std::string("DTED/") + lonFolder + "/" + latFolder + "/" + name;
}

int hxlTerrain_C::getTerrainHeight(double latitude, double longitude)
{
    Axis_S lat, lon;
    if (!cellsOf(latitude, longitude, lat, lon))
        return 0;
    // Shifts signed cells to indexes from 0: cell -1800 becomes 0 and cell 1213 becomes 3013.
    std::unique_ptr<Column_T>& column = m_columns[static_cast<size_t>(lon.cell + kLonCells / 2)];
    if (!column)
        column = std::make_unique<Column_T>();
    std::unique_ptr<int16_t[]>& tile = (*column)[static_cast<size_t>(lat.cell + kLatCells / 2)];
    if (!tile)
        tile = loadElevationTile(latitude, longitude);
    if (!tile)
        return 0; // asked again next time
    // Latitude is the row: samples 90 and 90 read index 90 + 90 * 120 = 10890. The -300 limit also
    // turns the -1000 filler of short tiles into 0.
    const int h = tile[lat.sample + lon.sample * kTileSide];
    return h >= -300 ? h : 0;
}

std::unique_ptr<int16_t[]> hxlTerrain_C::loadElevationTile(double latitude, double longitude)
{
    const std::string relative = tileRelativePath(latitude, longitude);
    if (relative.empty() || m_strCacheFolder.empty())
        return nullptr;
    const std::string path = m_strCacheFolder + "/" + relative;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        if (m_tried.count(relative))
            return nullptr;
        const std::string address = m_tileAddress ? m_tileAddress() : std::string();
        if (address.empty())
            return nullptr;
        // Noted only once there is an address, so setting one later in the run still lets the tile
        // be fetched.
        m_tried.insert(relative);
        // Failures add up over the object's life; after the sixth no further download is tried,
        // though tiles on disk still load.
        if (m_nFailedDownloads > kMaxFailedDownloads)
            return nullptr;
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (!download(address + (address.back() == '/' ? "" : "/") + relative, path))
        {
            ++m_nFailedDownloads;
            return nullptr;
        }
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    unsigned char bytes[kTileHeights * 2];
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    const int got = static_cast<int>(in.gcount() / 2);
    auto heights = std::make_unique<int16_t[]>(kTileHeights);
    // Bytes are joined low byte first whatever the machine's own order. A short file keeps its
    // complete heights and the rest become -1000.
    for (int i = 0; i < kTileHeights; ++i)
        heights[i] = i < got ? static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)) : int16_t(-1000);
    return heights;
}

bool hxlTerrain_C::download(const std::string& url, const std::string& target)
{
    DownloadOptions_S options;
    options.limits.connectSeconds = 10;
    options.timeoutSeconds = 30;
    options.limits.maxAnswerBytes = kMaxDownloadBytes;
    // Public height tiles from the address the user set.
    options.allowPlainHttp = true;
    return downloadToFile(plat::utf8ToWide(url), plat::utf8ToWide(target), {}, nullptr, options);
}
