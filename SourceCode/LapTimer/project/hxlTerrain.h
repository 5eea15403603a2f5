#pragma once
// Terrain heights from elevation tiles: one tile of 120 x 120 heights (3 arc-seconds apart,
// signed 16-bit little-endian metres, sample (row, column) at row + column * 120) per cell of
// 0.1 x 0.1 degree, kept on disk as DTED/<lon folder>/<lat folder>/<mmm>_<mmm>.dt below the
// cache folder. A tile missing on disk is fetched once per run from the tile address; tiles
// read stay in memory. Used by one thread at a time.

#include "Platform/mfc/CString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class hxlTerrain_C
{
public:
    static constexpr int kTileSide = 120;
    static constexpr int kTileHeights = kTileSide * kTileSide;
    static constexpr int kMaxFailedDownloads = 5;

    // The tile address is asked for each time a tile must be fetched; an empty address fetches
    // nothing.
    hxlTerrain_C(std::string cacheFolder, std::function<std::string()> tileAddress);
    ~hxlTerrain_C();
    hxlTerrain_C(const hxlTerrain_C&) = delete;
    hxlTerrain_C& operator=(const hxlTerrain_C&) = delete;

    // Metres; 0 where no tile is had or the stored height is below -300.
    int getTerrainHeight(double latitude, double longitude);
    // The cell's heights, or null; loaded from disk or fetched, not cached here.
    std::unique_ptr<int16_t[]> loadElevationTile(double latitude, double longitude);

    // "DTED/e121/n25/018_018.dt" for the cell holding the position; empty outside the globe.
    static std::string tileRelativePath(double latitude, double longitude);
    int getFailedDownloads() const { return m_nFailedDownloads; }

private:
    using Column_T = std::array<std::unique_ptr<int16_t[]>, 1800>;

    bool download(const std::string& relativePath, const std::string& target);

    std::string m_strCacheFolder;
    std::function<std::string()> m_tileAddress;
    std::vector<std::unique_ptr<Column_T>> m_columns; // 3600 longitude columns, made when touched
    std::set<std::string> m_tried;
    int m_nFailedDownloads = 0;
};

// The program's cache folder for terrain tiles: $XDG_CACHE_HOME/Lapmira (~/.cache/Lapmira).
std::string terrainCacheFolder();
