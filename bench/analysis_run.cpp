// A whole analysis run, samples to sana file: the lap engine manager and the session-analysis
// database over two-hour 25 Hz sessions (180,000 samples). The circuit session has about 80 laps
// and ten split gates; the drag session about 250 launches measured against four conditions.
//
// Baselines in the same run: the engines alone (their results only counted), and the engines'
// writes replayed from a recording with plain SQLite, one prepared statement per table and kind
// in one transaction. A run costs at best engines + plain writes. Every run's lap, split and
// sector tables are checked against the replay's (rows and a checksum of every value); the
// label shows that checksum, so two builds can be compared. Times are wall times.
// Next to them: the circuit run with every row in its own open/commit/close.

#include "../tests/LapTimer/laptiming/DragSession.h"
#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "CircuitLapGear.h"
#include "DragLapGear.h"
#include "LapGearMgr.h"
#include "LocalTrack.h"

#include "Platform/Utf.h"

#include "support/BenchCheck.h"
#include "support/BenchFolder.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct Circuit
{
    // The first gate is of kind 0, the ten after it of kind 3.
    std::vector<Beacon_S> gates;
    std::vector<GpsLogPoint_S> samples;
};

// Two hours at 25 Hz; a twelve-minute session in the short run.
const double kSeconds = benchSize(7200.0, 720.0);
// 25 samples for each second of kSeconds: 7200 * 25 = 180000, and 720 * 25 = 18000 in the short
// run. The two constants must change together.
const size_t kSamples = benchSize(size_t(180000), size_t(18000));

// Built on the first call and shared by the circuit benchmarks, so the engines, the manager and
// the recording all get the same samples.
const Circuit& circuit()
{
    static const Circuit c = [] {
        const synth::Track track(700.0, 1000.0, 60.0);
        Circuit out;
        out.gates.push_back(track.gate(0, 50.0));
        for (int k = 0; k < 4; ++k)
        {
            const double s = track.straightStart(k);
            for (double at : {s + 150.0, s + 450.0, s + 650.0})
            {
                // Four straights with three places each would give twelve split gates. The limit
                // of 11 counts the first gate too: three straights bring the list to 10, the
                // fourth adds the gate at s + 150 and its other two places are skipped.
                if (out.gates.size() < 11)
                {
                    out.gates.push_back(track.gate(3, at));
                }
            }
        }
        synth::Motion motion(0.0, 40.0);
        // Seven paces taken in turn make neighbouring laps differ; lap 7 starts again at 40.0.
        const double paces[] = {40.0, 39.2, 40.3, 39.8, 40.6, 38.9, 40.1};
        for (int lap = 0; motion.end() < kSeconds; ++lap)
        {
            motion.setSpeed(paces[lap % 7]).holdOver(track.length());
        }
        out.samples = synth::sampleSession(track, motion, 25);
        // The last lap runs past kSeconds, so the surplus samples are cut off.
        out.samples.resize(kSamples);
        return out;
    }();
    return c;
}

const std::vector<GpsLogPoint_S>& dragSession()
{
    static const std::vector<GpsLogPoint_S> s = [] {
        synth::Motion m(0.0, 0.0);
        while (m.end() < kSeconds)
        {
            // One launch takes 2 + 15 + 1 + 10 = 28 seconds. The speed gains 4.0 * 15 = 60 and
            // loses 6.0 * 10 = 60, so the next launch starts from standstill again. 7200 / 28 is
            // about 257, so the 258th launch is the one cut short.
            m.hold(2.0).accel(4.0, 15.0).hold(1.0).accel(-6.0, 10.0);
        }
        std::vector<GpsLogPoint_S> out = synth::sampleSession(synth::dragStrip(), m, 25);
        out.resize(kSamples);
        return out;
    }();
    return s;
}

const DragCondition_S* dragConditions()
{
    // The position in this array is also the table number: condition 0 writes to lap and split,
    // conditions 1 to 3 to lap1..lap3 and split1..split3. 96.56064 is 60 mph in km/h (60 *
    // 1.609344).
    static const DragCondition_S conds[4] = {synth::condition(0, 0, 0.0, 100.0, 0, "0-100 km/h"),
                                             synth::condition(3, 0, 0, 0, 0, "1/4 mile"),
                                             synth::condition(0, 0, 100.0, 0.0, 0, "100-0 km/h"),
                                             synth::condition(0, 1, 0.0, 96.56064, 0, "0-60 mph")};
    return conds;
}

// One path for every run through the manager. Each run removes the file first, so it holds what
// the latest run wrote, and a check has to read it before another run starts.
std::string benchFile()
{
    return benchFolder().file("sana_1.db");
}

// The tables the engines write, the ones every run is checked on.
const std::vector<std::string>& engineTables(bool drag)
{
    static const std::vector<std::string> circuitTables = {"lap", "sector", "split"};
    static const std::vector<std::string> dragTables = {"lap",   "lap1",   "lap2",   "lap3",  "sector",
                                                        "split", "split1", "split2", "split3"};
    return drag ? dragTables : circuitTables;
}

// --- the engines' writes, counted or recorded --------------------------------------------------

enum OpKind_E
{
    // The values index PlainWriter's statement table, whose size comes from opInsertBeacon. That
    // one has to stay last when a kind is added.
    opInsertLap,
    opDeleteLap,
    opInsertSplit,
    opDeleteSplits,
    opInsertSector,
    opDeleteSectors,
    opInsertTree,
    opDeleteTree,
    opInsertBeacon,
};

// One write of an engine, kept by value so that it can be replayed after the engine has gone. The
// kind decides which members count: `lap` for a lap insert, `split` for split and sector inserts,
// `id` for deletes.
struct Op_S
{
    OpKind_E kind;
    int table; // 0..3: lap / lap1..lap3 and their split tables
    int id;    // the lap or run of a delete
    LapRecord_S lap;
    SplitRecord_S split;
};

// The callbacks are plain functions with no context of their own, so the count and the recording
// reach them through these globals. Each engine run sets the count back to 0.
int64_t g_nOps = 0;
// Set only while recording() runs the engines; otherwise the writes are just counted and the timed
// runs copy no records.
std::vector<Op_S>* g_pRecording = nullptr;

// The record the kind does not use is passed as null and stored as a default one.
void note(OpKind_E kind, int table, int id, const LapRecord_S* lap, const SplitRecord_S* split)
{
    ++g_nOps;
    if (g_pRecording != nullptr)
    {
        Op_S op{kind, table, id, lap ? *lap : LapRecord_S{}, split ? *split : SplitRecord_S{}};
        g_pRecording->push_back(op);
    }
}

// This callback and those down to onDeleteSplits serve the circuit engine and drag condition 0,
// hence table 0.
void onLap(LapRecord_S lap, CLapGearMgr*)
{
    note(opInsertLap, 0, lap.id, &lap, nullptr);
}
void onSector(SplitRecord_S s, CLapGearMgr*)
{
    note(opInsertSector, 0, 0, nullptr, &s);
}
void onSplit(SplitRecord_S s, CLapGearMgr*)
{
    note(opInsertSplit, 0, 0, nullptr, &s);
}
// Counted like the others, but the replay writes nothing for it.
void onBeacon(Beacon_S, CLapGearMgr*)
{
    note(opInsertBeacon, 0, 0, nullptr, nullptr);
}
void onDeleteSectors(int lapId, CLapGearMgr*)
{
    note(opDeleteSectors, 0, lapId, nullptr, nullptr);
}
void onDeleteSplits(int lapId, CLapGearMgr*)
{
    note(opDeleteSplits, 0, lapId, nullptr, nullptr);
}
// Here and in the three callbacks below, `i` is the number given to setConditionCallbacks, 1 to 3,
// and picks the table.
void onLapN(int i, LapRecord_S lap, CLapGearMgr*)
{
    note(opInsertLap, i, lap.id, &lap, nullptr);
}
void onDeleteLapN(int i, int runId, CLapGearMgr*)
{
    note(opDeleteLap, i, runId, nullptr, nullptr);
}
void onSplitN(int i, SplitRecord_S s, CLapGearMgr*)
{
    note(opInsertSplit, i, 0, nullptr, &s);
}
void onDeleteSplitsN(int i, int runId, CLapGearMgr*)
{
    note(opDeleteSplits, i, runId, nullptr, nullptr);
}

// The engines as the manager sets them up, without a database.
int64_t runCircuitEngine()
{
    const Circuit& c = circuit();
    g_nOps = 0;
    CircuitLapGear gear(c.gates.data(), static_cast<int>(c.gates.size()), nullptr);
    gear.setCallbacks(onLap, onSector, onSplit, onBeacon, onDeleteSectors, onDeleteSplits);
    // The same minimum lap time that analyseCircuit passes to setupCircuit; different values could
    // give different laps and the comparison would fail.
    gear.setMinLapTime(10);
    gear.start();
    for (const GpsLogPoint_S& p : c.samples)
    {
        gear.feed(&p);
    }
    gear.finish();
    // Read after finish(), so writes reported at the end of the session count too.
    return g_nOps;
}

int64_t runDragEngines()
{
    const DragCondition_S* conds = dragConditions();
    g_nOps = 0;
    // Held by pointer, so the master's address given to the other gears stays valid while the
    // vector grows.
    std::vector<std::unique_ptr<DragLapGear>> gears;
    for (int i = 0; i < 4; ++i)
    {
        gears.push_back(std::make_unique<DragLapGear>(&conds[i], CLapGearMgr::deviceKindOfModel(1), nullptr));
        DragLapGear& gear = *gears.back();
        if (i > 0)
        {
            gear.setMaster(gears[0].get());
            gear.setConditionCallbacks(i, onLapN, onDeleteLapN, onSplitN, onDeleteSplitsN);
        }
        else
        {
            gear.setCallbacks(onLap, onSector, onSplit, onBeacon, onDeleteSectors, onDeleteSplits);
        }
        gear.start();
    }
    for (const GpsLogPoint_S& p : dragSession())
    {
        // Every gear gets a sample before the next one is fed, and gear 0, the master of the
        // others, gets it first.
        for (auto& gear : gears)
        {
            gear->feed(&p);
        }
    }
    for (auto& gear : gears)
    {
        gear->finish();
    }
    return g_nOps;
}

// --- the runs through the manager and the store --------------------------------------------------

// One analysis run into a fresh file; rowByRow ends the manager's run at once, so every row is
// written in an open/commit/close of its own.
int analyseCircuit(bool rowByRow)
{
    const Circuit& c = circuit();
    // Without this the run would add to the rows of the previous one.
    std::filesystem::remove(benchFile());
    CLapGearMgr mgr(CString(plat::utf8ToWide(benchFile())), 0);
    if (rowByRow)
    {
        mgr.getDatabase()->endRun(true);
    }
    LocalTrack_S track;
    track.sName = L"Bench";
    track.type = L"CT";
    mgr.setupCircuit(&track, c.gates.data(), static_cast<int>(c.gates.size()), 10);
    for (const GpsLogPoint_S& p : c.samples)
    {
        mgr.feed(&p);
    }
    mgr.finish();
    // The manager is destroyed on return, so the file is read only after its writer has gone.
    return mgr.getLapCount();
}

int analyseDrag()
{
    std::filesystem::remove(benchFile());
    CLapGearMgr mgr(CString(plat::utf8ToWide(benchFile())), CLapGearMgr::kRaceTypeDrag);
    // Four conditions and model 1, as in runDragEngines, so both paths measure the same thing.
    mgr.setupDrag(dragConditions(), 4, 1);
    for (const GpsLogPoint_S& p : dragSession())
    {
        mgr.feed(&p);
    }
    mgr.finish();
    return mgr.getLapCount();
}

// --- the plain replay ------------------------------------------------------------------------------

struct Recording_S
{
    std::vector<Op_S> ops;
    std::vector<std::string> schema; // CREATE TABLE statements of a file the store wrote
};

// Gives the engines' writes and the store's table definitions, which together are all the replay
// needs. The engines run once with the recording switched on; then a full analysis run leaves a
// file to read the schema from.
const Recording_S& recording(bool drag)
{
    auto make = [](bool isDrag) {
        Recording_S r;
        g_pRecording = &r.ops;
        isDrag ? runDragEngines() : runCircuitEngine();
        // Cleared before `r` is returned, as a later engine run would otherwise append to a vector
        // that may no longer exist there.
        g_pRecording = nullptr;
        isDrag ? analyseDrag() : analyseCircuit(false);
        sqlite3* db = nullptr;
        sqlite3_open_v2(benchFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        // SQLite's internal tables are left out because their names are reserved and a CREATE
        // TABLE for them would fail.
        sqlite3_prepare_v2(db,
                           "SELECT sql FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
        {
            // Copied at once, since the column text is valid only until the next step.
            r.schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    };
    // Both recordings are made on the first call, whichever is asked for. Each one runs an
    // analysis into benchFile() and replaces what was there.
    static const Recording_S circuitRecording = make(false);
    static const Recording_S dragRecording = make(true);
    return drag ? dragRecording : circuitRecording;
}

const char* const kLapTables[] = {"lap", "lap1", "lap2", "lap3"};
const char* const kSplitTables[] = {"split", "split1", "split2", "split3"};

// Applies recorded writes with bare SQLite calls, preparing a statement the first time its kind
// and table come up and reusing it afterwards. It does not own the connection and has to be
// destroyed before that is closed.
class PlainWriter
{
public:
    explicit PlainWriter(sqlite3* db) : m_db(db) {}
    ~PlainWriter()
    {
        for (auto& byTable : m_stmts)
        {
            for (sqlite3_stmt* st : byTable)
            {
                // Slots that were never used are null, which finalize ignores.
                sqlite3_finalize(st);
            }
        }
    }

    void apply(const Op_S& op)
    {
        switch (op.kind)
        {
        case opInsertLap:
            // A lap reported again under the same id replaces its earlier row instead of standing
            // beside it or clashing with it.
            deleteRows(opDeleteLap, op.table, op.lap.id);
            insertLap(op.table, op.lap);
            break;
        case opInsertSplit:
        case opInsertSector:
        case opInsertTree:
            // Split and sector rows have the same columns, so one function binds both and the kind
            // picks the table.
            insertSplit(op.kind, op.table, op.split);
            break;
        case opDeleteLap:
        case opDeleteSplits:
        case opDeleteSectors:
        case opDeleteTree:
            deleteRows(op.kind, op.table, op.id);
            break;
        case opInsertBeacon:
            break; // gates found on the way; none in these sessions
        }
    }

private:
    // Returns the statement ready for binding. `st` is a reference to the slot, so the prepare
    // below fills the cache itself.
    sqlite3_stmt* stmt(OpKind_E kind, int table)
    {
        sqlite3_stmt*& st = m_stmts[kind][table];
        if (st == nullptr)
        {
            const std::string lapTable = kLapTables[table], splitTable = kSplitTables[table];
            // Eighteen columns, in the order insertSplit binds them; the two have to change
            // together. The lap insert has the same list without lap_id, so seventeen.
            const char* splitColumns =
                "(id,lap_id,name,bFailed,start_wp,start_inter_lat,start_inter_lon,finish_wp,"
                "finish_inter_lat,finish_inter_lon,duration,distance,MaxSpd,MinSpd,AvgSpd,"
                "MaxG,MinG,AvgG) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
            std::string sql;
            switch (kind)
            {
            case opInsertLap:
                sql = "INSERT INTO " + lapTable +
                      "(id,name,bFailed,start_wp,start_inter_lat,start_inter_lon,finish_wp,finish_inter_lat,"
                      "finish_inter_lon,duration,distance,MaxSpd,MinSpd,AvgSpd,MaxG,MinG,AvgG) "
                      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
                break;
            case opDeleteLap:
                sql = "DELETE FROM " + lapTable + " WHERE id=?;";
                break;
            case opInsertSplit:
                sql = "INSERT INTO " + splitTable + splitColumns;
                break;
            case opDeleteSplits:
                sql = "DELETE FROM " + splitTable + " WHERE lap_id=?;";
                break;
            // There is a single sector table, so `table` plays no part in the text.
            case opInsertSector:
                sql = std::string("INSERT INTO sector") + splitColumns;
                break;
            case opDeleteSectors:
                sql = "DELETE FROM sector WHERE lap_id=?;";
                break;
            case opInsertTree:
                sql = std::string("INSERT INTO christmasTreeSplit") + splitColumns;
                break;
            case opDeleteTree:
                sql = "DELETE FROM christmasTreeSplit WHERE lap_id=?;";
                break;
            case opInsertBeacon:
                break;
            }
            sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr);
        }
        // A statement that has been stepped must be reset before new values can be bound. The
        // reset keeps the old values, so callers bind every parameter each time.
        sqlite3_reset(st);
        return st;
    }

    // `id` is the lap's id in every case: it matches the id column in lap tables and lap_id in
    // split and sector tables. When nothing matches, no row goes.
    void deleteRows(OpKind_E kind, int table, int id)
    {
        sqlite3_stmt* st = stmt(kind, table);
        sqlite3_bind_int(st, 1, id);
        sqlite3_step(st);
    }

    static void bindName(sqlite3_stmt* st, int index, const char* name, size_t size)
    {
        // strnlen stops at the array's end, so a name that fills it without a terminator is still
        // read correctly. SQLITE_STATIC makes no copy: the record has to live until the step,
        // which it does as part of the recording.
        sqlite3_bind_text(st, index, name, static_cast<int>(strnlen(name, size)), SQLITE_STATIC);
    }

    void insertLap(int table, const LapRecord_S& r)
    {
        sqlite3_stmt* st = stmt(opInsertLap, table);
        sqlite3_bind_int(st, 1, r.id);
        bindName(st, 2, r.name, sizeof r.name);
        sqlite3_bind_int(st, 3, r.bFailed);
        sqlite3_bind_int64(st, 4, r.start_wp);
        const double values[] = {r.start_inter_lat, r.start_inter_lon};
        sqlite3_bind_double(st, 5, values[0]);
        sqlite3_bind_double(st, 6, values[1]);
        sqlite3_bind_int64(st, 7, r.finish_wp);
        const double rest[] = {r.finish_inter_lat, r.finish_inter_lon, r.duration, r.distance, r.MaxSpd,
                               r.MinSpd,           r.AvgSpd,           r.MaxG,     r.MinG,     r.AvgG};
        for (int i = 0; i < 10; ++i)
        {
            // The array follows the column order: i = 0 binds parameter 8, finish_inter_lat, and i
            // = 9 binds parameter 17, AvgG.
            sqlite3_bind_double(st, 8 + i, rest[i]);
        }
        sqlite3_step(st);
    }

    void insertSplit(OpKind_E kind, int table, const SplitRecord_S& r)
    {
        sqlite3_stmt* st = stmt(kind, table);
        sqlite3_bind_int(st, 1, r.id);
        sqlite3_bind_int(st, 2, r.lap_id);
        bindName(st, 3, r.name, sizeof r.name);
        sqlite3_bind_int(st, 4, r.bFailed);
        sqlite3_bind_int64(st, 5, r.start_wp);
        sqlite3_bind_double(st, 6, r.start_inter_lat);
        sqlite3_bind_double(st, 7, r.start_inter_lon);
        sqlite3_bind_int64(st, 8, r.finish_wp);
        const double rest[] = {r.finish_inter_lat, r.finish_inter_lon, r.duration, r.distance, r.MaxSpd,
                               r.MinSpd,           r.AvgSpd,           r.MaxG,     r.MinG,     r.AvgG};
        for (int i = 0; i < 10; ++i)
        {
            // One higher than in insertLap because lap_id comes second here: parameters 9 to 18.
            sqlite3_bind_double(st, 9 + i, rest[i]);
        }
        sqlite3_step(st);
    }

    sqlite3* m_db;
    // One slot per kind and table, 9 by 4; null means not prepared yet.
    sqlite3_stmt* m_stmts[opInsertBeacon + 1][4] = {};
};

// Writes a recording into a fresh file. The path is removed first, so the CREATE statements meet
// no existing tables and repeated replays give the same rows.
void replayPlain(const Recording_S& r, const std::string& path)
{
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Two commits, as the store makes: the new file's tables, then the rows.
    sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    for (const std::string& create : r.schema)
    {
        sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    {
        // The inner block ends the writer, and with it the prepared statements, before the close;
        // SQLite refuses to close a connection that still has some.
        PlainWriter writer(db);
        for (const Op_S& op : r.ops)
        {
            writer.apply(op);
        }
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// What the replay leaves in the engines' tables: the reference of every run.
const BenchSum_S& plainResult(bool drag)
{
    auto make = [](bool isDrag) {
        // Files of their own, apart from the plain.db of the timed replays and the sana file of
        // the runs. Only the sums are kept, made once for both sessions on the first call.
        const std::string path = benchFolder().file(isDrag ? "reference_drag.db" : "reference_circuit.db");
        replayPlain(recording(isDrag), path);
        return benchSumTables(path, engineTables(isDrag));
    };
    static const BenchSum_S circuitSum = make(false);
    static const BenchSum_S dragSum = make(true);
    return drag ? dragSum : circuitSum;
}

void checkRun(benchmark::State& state, bool drag, int laps)
{
    // Read before plainResult is called: its first call makes the recordings, which write to this
    // same file.
    const BenchSum_S got = benchSumTables(benchFile(), engineTables(drag));
    // The label appears only when rows and checksum match the reference; the counters are set
    // either way.
    if (benchExpectSame(state, got, plainResult(drag)))
    {
        char label[64];
        std::snprintf(label, sizeof label, "rows %" PRId64 " sum %016" PRIx64, got.rows, got.hash);
        state.SetLabel(label);
    }
    state.counters["laps"] = laps;
    state.counters["rows"] = static_cast<double>(got.rows);
}

void BM_CircuitAnalysisRun(benchmark::State& state)
{
    // Done ahead of the loop because its first call also builds the samples, which would otherwise
    // be timed with the first iteration.
    plainResult(false);
    int laps = 0;
    for (auto _ : state)
    {
        laps = analyseCircuit(false);
    }
    checkRun(state, false, laps);
    // Items are samples, so the reported rate is samples per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(circuit().samples.size()));
}
BENCHMARK(BM_CircuitAnalysisRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));

void BM_CircuitEngineAlone(benchmark::State& state)
{
    int64_t ops = 0;
    for (auto _ : state)
    {
        ops = runCircuitEngine();
    }
    // Checks that the timed engine did the recorded work. `ops` is already a copy, so it does not
    // matter that a first call of recording() runs the engines and changes g_nOps.
    if (ops != static_cast<int64_t>(recording(false).ops.size()))
    {
        state.SkipWithError("the engine reported other results than the recording");
    }
    state.counters["writes"] = static_cast<double>(ops);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(circuit().samples.size()));
}
BENCHMARK(BM_CircuitEngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));

void BM_CircuitWritesPlain(benchmark::State& state)
{
    const std::string path = benchFolder().file("plain.db");
    for (auto _ : state)
    {
        replayPlain(recording(false), path);
    }
    // Each replay replaces the file, so this checks the last one.
    benchExpectSame(state, benchSumTables(path, engineTables(false)), plainResult(false));
    state.counters["writes"] = static_cast<double>(recording(false).ops.size());
}
BENCHMARK(BM_CircuitWritesPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));

void BM_DragAnalysisRun(benchmark::State& state)
{
    // As in the circuit run, the samples and the reference are made before the timing starts.
    plainResult(true);
    int runs = 0;
    for (auto _ : state)
    {
        runs = analyseDrag();
    }
    checkRun(state, true, runs);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(dragSession().size()));
}
BENCHMARK(BM_DragAnalysisRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));

void BM_DragEnginesAlone(benchmark::State& state)
{
    int64_t ops = 0;
    for (auto _ : state)
    {
        ops = runDragEngines();
    }
    if (ops != static_cast<int64_t>(recording(true).ops.size()))
    {
        state.SkipWithError("the engines reported other results than the recording");
    }
    // Counts every callback, deletes as well as inserts, so it can exceed the number of rows left
    // in the tables.
    state.counters["writes"] = static_cast<double>(ops);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(dragSession().size()));
}
BENCHMARK(BM_DragEnginesAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));

void BM_DragWritesPlain(benchmark::State& state)
{
    // The circuit replay uses the same name; replayPlain removes the old file, so neither sees the
    // other's rows.
    const std::string path = benchFolder().file("plain.db");
    for (auto _ : state)
    {
        replayPlain(recording(true), path);
    }
    benchExpectSame(state, benchSumTables(path, engineTables(true)), plainResult(true));
    state.counters["writes"] = static_cast<double>(recording(true).ops.size());
}
BENCHMARK(BM_DragWritesPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));

void BM_CircuitAnalysisRowByRow(benchmark::State& state)
{
    int laps = 0;
    for (auto _ : state)
    {
        laps = analyseCircuit(true);
    }
    // Committing row by row changes the time, not the result: the tables have to match the same
    // reference as the run in one transaction.
    checkRun(state, false, laps);
}
// A fixed number of iterations in place of a minimum time, as a commit for every row makes a
// single run long.
BENCHMARK(BM_CircuitAnalysisRowByRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(1));
} // namespace
