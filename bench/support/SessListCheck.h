#pragma once
// What the session list benchmarks check: a sum over the rows read that both the store's records
// and a plain SQLite read of the same table give, so neither side can skip work unnoticed.

#include "SessList.h"
#include "SessListDb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

namespace benchcheck
{
// Row id, start time, best lap time and the length of every text.
inline double rowSum(const SessList_S& s)
{
    const CString* texts[] = {&s.markName,       &s.userName,   &s.sName, &s.startDateTime, &s.strTotalTime,
                              &s.strBestLapTime, &s.folderName, &s.desc,  &s.driver};
    double sum = s.id + static_cast<double>(s.startTime) + s.bestLapTime;
    for (const CString* t : texts)
        sum += t->GetLength();
    return sum;
}

struct Result_S
{
    int rows = 0;
    double sum = 0;
};

// The baseline: `sql` (SELECT * FROM SessList ...) stepped on a plain connection, every column
// taken by position, texts left as SQLite has them (UTF-16, whose length equals the wide one's
// for the benchmarks' texts).
inline Result_S readRaw(const std::string& file, const char* sql)
{
    static const int kTextColumns[] = {5, 7, 11, 18, 20, 27, 30, 31, 36};
    Result_S r;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
    {
        double numbers = 0;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text16(stmt, c));
            else
                numbers += sqlite3_column_double(stmt, c);
        }
        benchmark::DoNotOptimize(numbers);
        r.sum += sqlite3_column_int(stmt, 0) + static_cast<double>(sqlite3_column_int(stmt, 19)) +
                 sqlite3_column_double(stmt, 28);
        for (int c : kTextColumns)
            r.sum += sqlite3_column_bytes16(stmt, c) / 2;
        ++r.rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return r;
}

inline Result_S sumOf(const SessList_S* rows, int count)
{
    Result_S r;
    r.rows = count;
    for (int i = 0; i < count; ++i)
        r.sum += rowSum(rows[i]);
    return r;
}

// One connection for a count and its rows where the store offers it.
template <class Store> auto openScope(Store& store)
{
    if constexpr (requires { typename Store::COpenScope; })
        return std::make_unique<typename Store::COpenScope>(store);
    else
        return 0;
}

inline bool same(const Result_S& a, const Result_S& b)
{
    return a.rows == b.rows && a.sum == b.sum;
}
} // namespace benchcheck
