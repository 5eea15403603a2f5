/*
 * Turns a list of Row values into a database file that a store can open. writeCatalogue creates
 * the folder and the table, then runs one prepared insert for every row, with boundaryText
 * supplying the box as JSON. tenTracks gives a ready list whose neighbouring and duplicate entries
 * make the searches choose.
 */
#pragma once
// A small official track catalogue (maps.db) written with SQLite directly, as the catalogue
// package delivers it, for the tests of the catalogue and local track stores.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testcat
{
// Filled by position. countryCode comes last and has a default, so a row can leave it out. mapId
// is the table's primary key and must differ between rows.
struct Row
{
    int mapId;
    int uid;
    int trackType;
    int status;
    std::string sName;
    std::string fName;
    double lat;
    double lon;
    // The stored box: LBLat, LBLon, RTLat, RTLon.
    double box[4];
    std::string bcnxUrl;
    int updateDate;
    std::string countryCode = "TWN";
};

// The numbers follow the process's numeric locale, so call this with a decimal point in force; a
// decimal comma would not be valid JSON. With ten significant digits, 24.99 is written as 24.99.
inline std::string boundaryText(const double box[4])
{
    char text[200];
    std::snprintf(text, sizeof text, "{\"LBLat\":%.10g,\"LBLon\":%.10g,\"RTLat\":%.10g,\"RTLon\":%.10g}",
                  box[0], box[1], box[2], box[3]);
    return text;
}

// Writes <dataFolder>/maps/maps.db with table TrackMap holding `rows`.
inline void writeCatalogue(const std::string& dataFolder, const std::vector<Row>& rows)
{
    // SQLite creates a missing database file but not the folders above it.
    std::filesystem::create_directories(dataFolder + "/maps");
    sqlite3* db = nullptr;
    sqlite3_open((dataFolder + "/maps/maps.db").c_str(), &db);
    sqlite3_exec(
        db,
        "CREATE TABLE TrackMap(mapId INTEGER PRIMARY KEY, uid INTEGER, trackType INTEGER, status INTEGER, "
        "shared INTEGER, type TEXT, countryCode TEXT, timezone INTEGER, sName TEXT, fName TEXT, lat REAL, "
        "lon REAL, trackHeading REAL, bcnxUrl TEXT, boundary TEXT, description TEXT, updateDate INTEGER, "
        "offlineDate INTEGER, createDate INTEGER);",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Only 12 of the 19 columns are bound; the rest are the same for all rows, such as timezone
    // 480 and heading 12.5. The bind numbers count question marks, not columns: the country code
    // is the seventh column but parameter 5.
    sqlite3_prepare_v2(db,
                       "INSERT INTO TrackMap VALUES(?,?,?,?,1,'CT',?,480,?,?,?,?,12.5,?,?,'desc',?,0,100);",
                       -1, &stmt, nullptr);
    for (const Row& r : rows)
    {
        const std::string box = boundaryText(r.box);
        sqlite3_bind_int(stmt, 1, r.mapId);
        sqlite3_bind_int(stmt, 2, r.uid);
        sqlite3_bind_int(stmt, 3, r.trackType);
        sqlite3_bind_int(stmt, 4, r.status);
        // SQLITE_TRANSIENT makes SQLite copy the text at once, which the box text needs least of
        // all to outlive its loop pass for.
        sqlite3_bind_text(stmt, 5, r.countryCode.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 6, r.sName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 7, r.fName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 8, r.lat);
        sqlite3_bind_double(stmt, 9, r.lon);
        sqlite3_bind_text(stmt, 10, r.bcnxUrl.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 11, box.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 12, r.updateDate);
        sqlite3_step(stmt);
        // The statement must be reset before it can be bound and run for the next row.
        sqlite3_reset(stmt);
    }
    // sqlite3_close refuses to close a connection that still has open statements, so the statement
    // goes first.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Ten tracks laid out for the position searches (see the catalogue store's tests).
inline std::vector<Row> tenTracks()
{
    // Delta's box lies inside Echo's, so the point 40.0, -3.0 is in both. Foxtrot and Golf share
    // one box and differ by 0.005 degrees in latitude. The two Sugo rows share short name,
    // position and box but have uid 0 and 7. Hotel alone has trackType 2 and status 0, and no
    // English name.
    return {
        {1,
         0,
         1,
         1,
         "Alpha",
         "{\"EN\":\"Alpha\"}",
         25.0,
         121.0,
         {24.99, 120.99, 25.03, 121.01},
         "https://cdn.example/maps/Alpha_1.bcnx",
         1000},
        {2,
         0,
         1,
         1,
         "Bravo",
         "{\"EN\":\"Bravo\"}",
         30.1,
         130.1,
         {30.0, 130.0, 30.2, 130.2},
         "https://cdn.example/t/track.bcnx",
         2000},
        {3, 0, 1, 1, "Charlie", "{\"EN\":\"Charlie\"}", 60.0, 10.2, {59.9, 10.0, 60.1, 10.4}, "", 1500},
        {4, 0, 1, 1, "Delta", "{\"EN\":\"Delta\"}", 40.01, -3.0, {39.98, -3.02, 40.04, -2.98}, "", 1500},
        {5, 0, 1, 1, "Echo", "{\"EN\":\"Echo\"}", 40.0, -3.0, {39.97, -3.03, 40.07, -2.97}, "", 1500},
        {6, 0, 1, 1, "Foxtrot", "{\"EN\":\"Foxtrot\"}", 50.005, 8.0, {49.98, 7.98, 50.04, 8.02}, "", 1500},
        {7, 0, 1, 1, "Golf", "{\"EN\":\"Golf\"}", 50.0, 8.0, {49.98, 7.98, 50.04, 8.02}, "", 1500},
        {8, 0, 2, 0, "Hotel", "{\"JA\":\"Only\"}", 25.2, 121.2, {25.1, 121.1, 25.3, 121.3}, "", 9000},
        {12,
         0,
         1,
         1,
         "Sugo",
         "{\"EN\":\"Sportsland\",\"ZH_TW\":\"\xE8\x8F\x85\xE7\x94\x9F\",\"JA\":\"\xE3\x82\xB9\",\"DE\":"
         "\"Sportland\"}",
         38.1,
         140.7,
         {38.09, 140.69, 38.11, 140.71},
         "",
         3000},
        {40,
         7,
         1,
         1,
         "Sugo",
         "{\"EN\":\"Sugo New\"}",
         38.1,
         140.7,
         {38.09, 140.69, 38.11, 140.71},
         "",
         99999},
    };
}
} // namespace testcat
