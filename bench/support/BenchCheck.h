#pragma once
// Result checks of the benchmarks: a count and a checksum of what a run left in an SQLite file,
// compared with what the plain baseline left, so a benchmark cannot time skipped work.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A write that sets a benchmark up and did not go in leaves nothing worth timing: the run stops
// with what failed rather than timing an empty store.
inline void benchSetUp(bool written, const char* what)
{
    if (written)
        return;
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::abort();
}

inline uint64_t bitsOf(double v)
{
    return std::bit_cast<uint64_t>(v);
}

// The plain read's check: the file's 64-bit words added up, so the baseline touches every byte
// as the decoders do.
inline uint64_t wordSum(const uint8_t* p, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i + 8 <= n; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        sum += w;
    }
    return sum;
}

struct BenchSum_S
{
    int64_t rows = 0;
    uint64_t hash = 14695981039346656037ull; // FNV-1a over every value, in order

    void add(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            hash = (hash ^ p[i]) * 1099511628211ull;
        }
    }
    template <class T> void addValue(T v) { add(&v, sizeof v); }
    bool operator==(const BenchSum_S& o) const { return rows == o.rows && hash == o.hash; }
    bool operator!=(const BenchSum_S& o) const { return !(*this == o); }
};

// Every row of the tables (all user tables in name order when none are named), in rowid order,
// value by value with its type. An unreadable file or table gives rows = -1.
inline BenchSum_S benchSumTables(const std::string& file, std::vector<std::string> tables = {})
{
    BenchSum_S sum;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        sum.rows = -1;
        return sum;
    }
    sqlite3_stmt* st = nullptr;
    if (tables.empty() &&
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name;",
                           -1, &st, nullptr) == SQLITE_OK)
    {
        while (sqlite3_step(st) == SQLITE_ROW)
        {
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    }
    sqlite3_finalize(st);
    for (const std::string& table : tables)
    {
        sum.add(table.data(), table.size());
        const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid;";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        {
            sum.rows = -1;
            break;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
        {
            ++sum.rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
            {
                const int type = sqlite3_column_type(st, c);
                sum.addValue(type);
                switch (type)
                {
                case SQLITE_INTEGER:
                    sum.addValue(static_cast<int64_t>(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    sum.addValue(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    const void* data = type == SQLITE_TEXT
                                           ? static_cast<const void*>(sqlite3_column_text(st, c))
                                           : sqlite3_column_blob(st, c);
                    sum.add(data, static_cast<size_t>(sqlite3_column_bytes(st, c)));
                    break;
                }
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return sum;
}

// Marks the benchmark failed when a run's result differs from the baseline's.
inline bool benchExpectSame(benchmark::State& state, const BenchSum_S& got, const BenchSum_S& want)
{
    if (got.rows <= 0 || got != want)
    {
        state.SkipWithError(("result differs from the baseline: " + std::to_string(got.rows) +
                             " rows against " + std::to_string(want.rows))
                                .c_str());
        return false;
    }
    return true;
}
