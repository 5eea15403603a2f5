/*
 * Checks the conversion of 64-byte binary log records into samples and CSV rows. Tests build
 * records from a RecordSpec, then either place the bytes straight in the converter's input buffer
 * and decode them, or write a log file and collect what the read callback receives. Expected
 * values are worked out apart from the converter, down to the exact bits for positions and g
 * values. The rest pins down which fix statuses pass, how percentages are formed, what partial,
 * missing or unreadable input does, and that two converters keep separate state.
 */
#include "DataConverter.h"

#include "support/CommaDecimalLocale.h"
#include "support/LeBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using testenv::LeBytes;

namespace
{
// Raw values as they lie in the file, before decoding: lat and lon are degrees * 100 plus minutes,
// and gx, gy and gz are unscaled counts. The default fix of 2 is one that device types 0 to 6 all
// pass, so an otherwise empty spec gives a record that is kept.
struct RecordSpec
{
    int fix = 2;
    char rcr = 'A';
    int16_t ms = 0;
    double lat = 0.0;
    double lon = 0.0;
    int32_t time = 1700000000;
    float speed = 0.0f;
    float altitude = 0.0f;
    float heading = 0.0f;
    int16_t gx = 0, gy = 0, gz = 0;
    int16_t maxSnr = 0;
    float hdop = 0.0f, vdop = 0.0f;
    uint8_t satsInView = 0, satsUsed = 0, fixQuality = 0, battery = 0;
};

// One 64-byte log record, little-endian at its documented offsets; reserved bytes 0xEE.
LeBytes record(const RecordSpec& r)
{
    // The fields fill bytes 0 to 55 without a gap. The doubles start at 4 and 12, which are not
    // multiples of eight, so a plain struct laid over the bytes could be padded differently.
    LeBytes b(64);
    b.put<uint8_t>(0, static_cast<uint8_t>(r.fix)).put<char>(1, r.rcr).put<int16_t>(2, r.ms);
    b.put<double>(4, r.lat).put<double>(12, r.lon).put<int32_t>(20, r.time);
    b.put<float>(24, r.speed).put<float>(28, r.altitude).put<float>(32, r.heading);
    b.put<int16_t>(36, r.gx).put<int16_t>(38, r.gy).put<int16_t>(40, r.gz).put<int16_t>(42, r.maxSnr);
    b.put<float>(44, r.hdop).put<float>(48, r.vdop);
    b.put<uint8_t>(52, r.satsInView).put<uint8_t>(53, r.satsUsed).put<uint8_t>(54, r.fixQuality);
    b.put<uint8_t>(55, r.battery);
    for (size_t i = 56; i < 64; ++i)
        b.bytes()[i] = 0xEE;
    return b;
}

// A whole record in which just the fix status differs from the defaults. Several tests cut it
// short afterwards to get a partial record.
LeBytes withFix(int fix)
{
    RecordSpec spec;
    spec.fix = fix;
    return record(spec);
}

// Parallel lists: samples[i] and percents[i] come from the same callback call.
struct Collected
{
    std::vector<BinLogSample_S> samples;
    std::vector<int> percents;
};

class DataConverterTest : public testing::Test
{
protected:
    std::string m_dir = testenv::makeTempDir("binlog");

    // Widens the path one char at a time, which holds for ASCII names such as those used here.
    std::wstring writeLog(const std::string& name, const LeBytes& bytes)
    {
        const std::string path = m_dir + "/" + name;
        bytes.writeTo(path);
        return std::wstring(path.begin(), path.end());
    }

    static Collected readAll(CDataConverter& conv, const std::wstring& path)
    {
        Collected c;
        // The sample is copied, not its pointer, so the collected data does not depend on how long
        // the converter keeps the object it hands out.
        conv.readLog(path, [&c](BinLogSample_S* s, int percent) {
            c.samples.push_back(*s);
            c.percents.push_back(percent);
        });
        return c;
    }
};

TEST_F(DataConverterTest, DecodesEveryFieldAndIgnoresReservedBytes)
{
    RecordSpec spec;
    spec.fix = 3;
    spec.rcr = 'T';
    spec.ms = 850;
    // 3412.5 is 34 degrees 12.5 minutes, so 34 + 12.5 / 60 = 34.208333. -11830.0 is 118 degrees 30
    // minutes with the sign on both parts, giving -118.5.
    spec.lat = 3412.5;
    spec.lon = -11830.0;
    spec.time = 1712345678;
    spec.speed = 123.5f;
    spec.altitude = -12.25f;
    spec.heading = 359.5f;
    // Device type 5 divides by 8192, so these three become 1.0, -0.5 and 2.0.
    spec.gx = 8192;
    spec.gy = -4096;
    spec.gz = 16384;
    spec.maxSnr = 47;
    spec.hdop = 0.8f;
    spec.vdop = 1.25f;
    spec.satsInView = 250;
    spec.satsUsed = 12;
    spec.fixQuality = 2;
    spec.battery = 99;

    CDataConverter conv(5);
    LeBytes rec = record(spec);
    // Decoding without a file takes three steps in this order: fill the input buffer with 64
    // bytes, call decodeRecord(), read decoded(). The fields are checked before the file reads
    // further down, because those decode into the same converter.
    std::memcpy(conv.inputBuffer(), rec.bytes().data(), 64);
    conv.decodeRecord();
    const DecodedLogRecord_S& d = conv.decoded();
    EXPECT_EQ(d.fixStatus, 3);
    EXPECT_EQ(d.rcr, 'T');
    EXPECT_EQ(d.ms, 850);
    EXPECT_NEAR(d.lat, 34.208333333, 1e-9);
    EXPECT_NEAR(d.lon, -118.5, 1e-12);
    EXPECT_EQ(d.time, 1712345678);
    EXPECT_FLOAT_EQ(d.speed, 123.5f);
    EXPECT_FLOAT_EQ(d.altitude, -12.25f);
    EXPECT_FLOAT_EQ(d.heading, 359.5f);
    EXPECT_DOUBLE_EQ(d.gx, 1.0);
    EXPECT_DOUBLE_EQ(d.gy, -0.5);
    EXPECT_DOUBLE_EQ(d.gz, 2.0);
    EXPECT_EQ(d.maxSnr, 47);
    EXPECT_FLOAT_EQ(d.hdop, 0.8f);
    EXPECT_FLOAT_EQ(d.vdop, 1.25f);
    EXPECT_EQ(d.satsInView, 250); // unsigned byte, not sign-extended
    EXPECT_EQ(d.satsUsed, 12);
    EXPECT_EQ(d.fixQuality, 2);
    EXPECT_EQ(d.batteryPercent, 99);

    // The same record through a file, reserved bytes changed: the sample is identical.
    LeBytes other = record(spec);
    for (size_t i = 56; i < 64; ++i)
        other.bytes()[i] = static_cast<uint8_t>(i);
    const Collected a = readAll(conv, writeLog("a.BIN", rec));
    const Collected b = readAll(conv, writeLog("b.BIN", other));
    ASSERT_EQ(a.samples.size(), 1u);
    ASSERT_EQ(b.samples.size(), 1u);
    // Compares the whole struct byte by byte, including any padding, so a field added later is
    // covered as well.
    EXPECT_EQ(std::memcmp(&a.samples[0], &b.samples[0], sizeof(BinLogSample_S)), 0);
    const BinLogSample_S& s = a.samples[0];
    EXPECT_EQ(s.fixStatus, 3);
    EXPECT_EQ(s.time, 1712345678);
    EXPECT_EQ(s.ms, 850);
    EXPECT_NEAR(s.lat, 34.208333333, 1e-9);
    EXPECT_DOUBLE_EQ(s.speed, 123.5);
    EXPECT_DOUBLE_EQ(s.altitude, -12.25);
    EXPECT_DOUBLE_EQ(s.heading, 359.5);
    EXPECT_DOUBLE_EQ(s.gy, -0.5);
}

TEST_F(DataConverterTest, PositionsFromDegreesAndMinutes)
{
    // -59.99 and -14.5 have zero whole degrees, so the sign can survive only in the minutes: -14.5
    // must give -14.5 / 60. 17959.994 sits just under 180 degrees and must not be rounded up to
    // it.
    struct Case
    {
        double lat, lon, wantLat, wantLon;
    } cases[] = {
        {3412.5, 11830.0, 34.0 + 12.5 / 60, 118.5},
        {-3412.5, -11830.0, -(34.0 + 12.5 / 60), -118.5}, // sign kept in both parts
        {0.0, 0.0, 0.0, 0.0},
        {-59.99, 17959.994, -59.99 / 60, 179.0 + 59.994 / 60},
        {5130.123456, -14.5, 51.0 + 30.123456 / 60, -14.5 / 60},
    };
    CDataConverter conv(0);
    for (const auto& c : cases)
    {
        RecordSpec spec;
        spec.lat = c.lat;
        spec.lon = c.lon;
        // The record is a temporary that lives to the end of this statement, long enough for the
        // copy.
        std::memcpy(conv.inputBuffer(), record(spec).bytes().data(), 64);
        conv.decodeRecord();
        EXPECT_NEAR(conv.decoded().lat, c.wantLat, 1e-12) << c.lat;
        EXPECT_NEAR(conv.decoded().lon, c.wantLon, 1e-12) << c.lon;
    }
}

// The conversion written out with the library's trunc and plain division: the decoder must give
// these very bits whatever shortcut it takes.
struct PlainDecode
{
    double lat, lon, gx;
};

// Latitude loses its fraction before the division by 100 and longitude does not. The two forms are
// kept apart since results are compared bit for bit. For 3412.5: 3412 / 100 truncates to 34, the
// rest is 12.5 minutes. Infinite input ends in infinity minus infinity, hence NaN, and -0.0 comes
// out as +0.0.
PlainDecode plainDecode(double lat, double lon, int16_t gx, double scale)
{
    const double latDeg = std::trunc(std::trunc(lat) / 100.0);
    const double lonDeg = std::trunc(lon / 100.0);
    return {latDeg + (lat - latDeg * 100.0) / 60.0, lonDeg + (lon - lonDeg * 100.0) / 60.0, gx / scale};
}

TEST_F(DataConverterTest, DecodingGivesThePlainConversionBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Edge values for a truncation done through integers: both zeros, subnormals, values next to
    // whole hundreds, 2^40, 2^52 (from where doubles have no fraction), 9.3e18 (beyond the range
    // of int64_t), infinities and NaN.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  99.0,
                                  99.99999999999999,
                                  100.0,
                                  -100.0,
                                  -99.99999999999999,
                                  11799.999999999998,
                                  -11799.999999999998,
                                  17999.999999999996,
                                  1e-310,
                                  -1e-310,
                                  1099511627775.9998,
                                  1099511627776.0,
                                  -1099511627776.5,
                                  4503599627370495.5,
                                  4503599627370496.0,
                                  9.3e18,
                                  -9.3e18,
                                  1e300,
                                  -1e300,
                                  inf,
                                  -inf,
                                  nan};
    // Values just below and above whole hundreds, where a quotient may round to the next whole.
    std::mt19937_64 rng(22);
    // The fixed seed repeats the same values on each run. A pass starts one representable step
    // below a multiple of 100 and takes up to 63 more steps towards zero; odd passes keep the
    // value positive, even ones negate it.
    for (int i = 0; i < 20000; ++i)
    {
        const double hundreds = static_cast<double>(rng() % 200000) * 100.0;
        const double near = std::nextafter(hundreds, 0.0);
        const int steps = static_cast<int>(rng() % 64);
        double v = near;
        for (int k = 0; k < steps; ++k)
            v = std::nextafter(v, 0.0);
        values.push_back(i % 2 ? v : -v);
        // Adds a random 53-bit integer scaled by a power of two from 2^-60 to 2^19, so magnitudes
        // run from tiny fractions to far above any real position. One pass in three is negative.
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 60) *
                         (i % 3 ? 1.0 : -1.0));
    }

    // One type for each scale: 0 divides by 256 and 5 by 8192.
    for (int type : {0, 5})
    {
        CDataConverter conv(type);
        for (size_t i = 0; i < values.size(); ++i)
        {
            RecordSpec spec;
            spec.lat = values[i];
            // Longitude walks the list backwards, so both coordinates see all the values while one
            // record mixes two unrelated ones.
            spec.lon = values[values.size() - 1 - i];
            // The product wraps into the int16_t range and so gives both signs: i = 5 makes 39595,
            // which becomes -25941.
            spec.gx = static_cast<int16_t>(i * 7919);
            std::memcpy(conv.inputBuffer(), record(spec).bytes().data(), 64);
            conv.decodeRecord();
            const PlainDecode want = plainDecode(spec.lat, spec.lon, spec.gx, conv.getGScale());
            // Bits are compared because == would accept -0.0 for 0.0 and would reject two equal
            // NaNs.
            ASSERT_EQ(std::bit_cast<uint64_t>(conv.decoded().lat), std::bit_cast<uint64_t>(want.lat))
                << spec.lat;
            ASSERT_EQ(std::bit_cast<uint64_t>(conv.decoded().lon), std::bit_cast<uint64_t>(want.lon))
                << spec.lon;
            ASSERT_EQ(std::bit_cast<uint64_t>(conv.decoded().gx), std::bit_cast<uint64_t>(want.gx))
                << spec.gx;
        }
    }
}

TEST_F(DataConverterTest, BlocksAndPercentsOfLargerFiles)
{
    // Several read blocks of 4096 records with dropped records and a trailing partial one; every
    // percentage is the plain kept-against-all figure, through both the function and the template.
    for (int records : {7, 199, 4096, 9001})
    {
        SCOPED_TRACE(records);
        LeBytes file;
        std::vector<int> wantTimes, wantPercents;
        for (int i = 0; i < records; ++i)
        {
            RecordSpec spec;
            // Of each three records the middle one is dropped. With 7 records, numbers 0, 2, 3, 5
            // and 6 are kept, and their percentages are 14, 28, 42, 57 and 71.
            spec.fix = i % 3 == 1 ? 0 : 2;
            spec.time = 1000 + i;
            file.append(record(spec));
            if (spec.fix == 0)
                continue;
            wantTimes.push_back(spec.time);
            // The order of operations is part of the expectation: dividing first can land just
            // under a whole number, as 29 / 100 * 100 does, and the cast then gives 28.
            const double percent = static_cast<double>(wantTimes.size()) / records * 100.0;
            wantPercents.push_back(percent >= 100.0 ? 100 : static_cast<int>(percent));
        }
        LeBytes tail = withFix(2);
        // Three bytes leave the fix status, rcr and half of ms. The status of 2 still passes for
        // type 0, and the time, lying beyond the end, is expected as 0. The partial record counts
        // as kept but not in the total: with 7 records it reports 6 / 7, or 85.
        tail.resize(3);
        file.append(tail);
        wantTimes.push_back(0);
        wantPercents.push_back(
            std::min(100, static_cast<int>(static_cast<double>(wantTimes.size()) / records * 100.0)));
        const std::wstring path = writeLog("big.BIN", file);

        CDataConverter conv(0);
        const Collected c = readAll(conv, path);
        std::vector<int> times;
        for (const BinLogSample_S& s : c.samples)
            times.push_back(s.time);
        EXPECT_EQ(times, wantTimes);
        EXPECT_EQ(c.percents, wantPercents);
        EXPECT_EQ(conv.decoded().time, 0); // the partial record was the last one read

        std::vector<int> percents;
        // The same file through the variant that takes the callable directly; it must report the
        // same percentages as readLog.
        conv.readLogWith(path, [&percents](BinLogSample_S*, int percent) { percents.push_back(percent); });
        EXPECT_EQ(percents, wantPercents);
    }
}

TEST_F(DataConverterTest, GScaleByDeviceType)
{
    for (int type = 0; type <= 6; ++type)
    {
        CDataConverter conv(type);
        RecordSpec spec;
        spec.gx = 8192;
        spec.gy = -256;
        spec.gz = -32768;
        std::memcpy(conv.inputBuffer(), record(spec).bytes().data(), 64);
        conv.decodeRecord();
        // Types 5 and 6 divide by 8192 and the others by 256. The raw 8192 is thus 1.0 or 32.0,
        // and -32768, the lowest int16_t, is -4.0 or -128.0.
        const double scale = (type == 5 || type == 6) ? 8192.0 : 256.0;
        EXPECT_DOUBLE_EQ(conv.getGScale(), scale) << type;
        EXPECT_DOUBLE_EQ(conv.decoded().gx, type >= 5 ? 1.0 : 32.0) << type;
        EXPECT_DOUBLE_EQ(conv.decoded().gy, -256.0 / scale) << type;
        EXPECT_DOUBLE_EQ(conv.decoded().gz, -32768.0 / scale) << type;
    }
}

TEST_F(DataConverterTest, FixValidityPerDeviceType)
{
    // One record of each fix status; which are passed depends on the device type.
    const int fixes[] = {0, 1, 2, 3, 4, 255};
    LeBytes file;
    for (int fix : fixes)
        file.append(withFix(fix));
    const std::wstring path = writeLog("fix.BIN", file);

    // Types 0 to 2 pass fix 1 and 2, types 3 to 6 pass 2 and 3. Types outside 0 to 6 pass nothing.
    struct Case
    {
        int type;
        std::vector<int> passed;
    } cases[] = {
        {0, {1, 2}}, {1, {1, 2}}, {2, {1, 2}}, {3, {2, 3}}, {4, {2, 3}},
        {5, {2, 3}}, {6, {2, 3}}, {7, {}},     {-1, {}},
    };
    for (const auto& c : cases)
    {
        CDataConverter conv(c.type);
        // The count takes in whole records whatever their fix status, so it is 6 even for types
        // that pass none of them.
        EXPECT_EQ(conv.countRecords(path), 6);
        std::vector<int> passed;
        for (const auto& s : readAll(conv, path).samples)
            passed.push_back(s.fixStatus);
        EXPECT_EQ(passed, c.passed) << "device type " << c.type;
    }
}

TEST_F(DataConverterTest, PercentCountsKeptRecordsAgainstAllRecords)
{
    LeBytes file;
    for (int fix : {2, 0, 2, 9})
        file.append(withFix(fix));
    CDataConverter conv(4);
    const Collected c = readAll(conv, writeLog("pct.BIN", file));
    // One kept of four is 25 and two of four 50. Dropped records stay in the total without a
    // callback of their own, so the last percentage need not be 100.
    EXPECT_EQ(c.percents, (std::vector<int>{25, 50})); // ends below 100
}

TEST_F(DataConverterTest, TrailingPartialRecordAndShortFiles)
{
    RecordSpec spec;
    spec.fix = 2;
    spec.lat = 4530.0;
    LeBytes file = record(spec);
    file.append(record(spec));
    // 10 trailing bytes: fix status, rcr, ms and the first bytes of lat; the rest reads as zero.
    LeBytes tail = record(spec);
    // A different ms marks the partial record, as its two bytes lie inside the ten that remain.
    // Just six of the eight bytes of lat are left, and the test makes no claim about that value.
    tail.put<int16_t>(2, 123);
    tail.resize(10);
    file.append(tail);
    const std::wstring path = writeLog("partial.BIN", file);

    CDataConverter conv(0);
    // 138 bytes hold two whole records. The read still passes on three, and the third would be 3 /
    // 2 or 150 percent without the upper bound.
    EXPECT_EQ(conv.countRecords(path), 2);
    const Collected c = readAll(conv, path);
    ASSERT_EQ(c.samples.size(), 3u);
    EXPECT_EQ(c.samples[2].ms, 123);
    EXPECT_EQ(c.samples[2].time, 0);
    EXPECT_DOUBLE_EQ(c.samples[2].speed, 0.0);
    EXPECT_EQ(c.percents, (std::vector<int>{50, 100, 100})); // never beyond 100

    // 0 to 63 bytes hold no whole record; a lone partial record is still passed on.
    for (size_t size : {0, 1, 63})
    {
        LeBytes shortFile = withFix(2);
        shortFile.resize(size);
        EXPECT_EQ(conv.countRecords(writeLog("short.BIN", shortFile)), 0) << size;
    }
    // One byte is enough for a fix status of 1, which type 0 passes. The total of whole records is
    // 0 here, and the percentage must still be 100.
    LeBytes lone = withFix(1);
    lone.resize(1);
    const Collected loneRead = readAll(conv, writeLog("lone.BIN", lone));
    ASSERT_EQ(loneRead.samples.size(), 1u);
    EXPECT_EQ(loneRead.percents[0], 100);
}

TEST_F(DataConverterTest, MissingFileAndHooks)
{
    CDataConverter conv(0);
    std::vector<int> errors;
    int done = 0;
    // The hooks are passed in the order progress, done, error.
    conv.setCallbacks(
        nullptr, [&done] { ++done; }, [&errors](int code) { errors.push_back(code); });
    // A null argument keeps the hook set before.
    conv.setCallbacks(nullptr, nullptr, nullptr);

    const std::wstring missing = L"/nonexistent/folder/x.BIN";
    // Captured across both calls, so the two messages are also checked for their order.
    testing::internal::CaptureStdout();
    EXPECT_EQ(conv.countRecords(missing), 0);
    bool called = false;
    conv.readLog(missing, [&called](BinLogSample_S*, int) { called = true; });
    const std::string out = testing::internal::GetCapturedStdout();
    // The bracketed numbers belong to the compared text; altering either message means altering
    // this literal.
    EXPECT_EQ(out, "[DataConverter:199][ERR] Open input file .... [fail]\n"
                   "[DataConverter:288][ERR] Open input file .... [fail]\n");
    EXPECT_FALSE(called);
    EXPECT_EQ(errors, std::vector<int>{1}); // countRecords never reports through the hook
    // A read that could not open its file reports the error and does not call the done hook.
    EXPECT_EQ(done, 0);

    // A null sample callback is accepted: the file is still read and the done hook runs once.
    conv.readLog(writeLog("one.BIN", withFix(1)), nullptr);
    EXPECT_EQ(done, 1);
}

// On some platforms a folder can be opened like a file and fails just when read, so a successful
// open is no proof of data. Expected are no records and no callbacks.
TEST_F(DataConverterTest, AFolderInsteadOfAFileEndsCleanly)
{
    const std::wstring dir(m_dir.begin(), m_dir.end());
    CDataConverter conv(0);
    EXPECT_EQ(conv.countRecords(dir), 0);
    int calls = 0;
    conv.readLog(dir, [&calls](BinLogSample_S*, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(DataConverterTest, TwoConvertersDoNotShareTheirBuffers)
{
    CDataConverter a(0);
    CDataConverter b(5);
    RecordSpec ra;
    ra.fix = 1;
    ra.lat = 1030.0;
    ra.gx = 256;
    RecordSpec rb;
    rb.fix = 3;
    rb.lat = -2000.0;
    rb.gx = 8192;
    // Both buffers are filled before either is decoded. If they shared storage, a would decode the
    // record meant for b and show fix 3. The raw gx values differ, yet each is 1.0 at its own
    // scale.
    std::memcpy(a.inputBuffer(), record(ra).bytes().data(), 64);
    std::memcpy(b.inputBuffer(), record(rb).bytes().data(), 64);
    a.decodeRecord();
    b.decodeRecord();
    EXPECT_EQ(a.decoded().fixStatus, 1);
    EXPECT_DOUBLE_EQ(a.decoded().lat, 10.5);
    EXPECT_DOUBLE_EQ(a.decoded().gx, 1.0);
    EXPECT_EQ(b.decoded().fixStatus, 3);
    EXPECT_DOUBLE_EQ(b.decoded().lat, -20.0);

    // A callback of one import may run a whole second import on another converter.
    LeBytes fileA = withFix(1);
    fileA.append(withFix(1));
    const std::wstring pathA = writeLog("A.BIN", fileA);
    const std::wstring pathB = writeLog("B.BIN", withFix(3));
    int outer = 0, inner = 0;
    // The checks follow the inner read on purpose: shared state would show fix 3 in the outer
    // sample. Two outer records with one inner record each make two inner calls.
    a.readLog(pathA, [&](BinLogSample_S* s, int) {
        ++outer;
        b.readLog(pathB, [&](BinLogSample_S*, int) { ++inner; });
        EXPECT_EQ(s->fixStatus, 1);
        EXPECT_EQ(a.decoded().fixStatus, 1);
    });
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 2);
}

TEST_F(DataConverterTest, CsvKeepsFixOneToThreeWhateverTheDeviceType)
{
    std::string why;
    // If the comma locale cannot be set, the test goes on and the reason is added to the message
    // of a failed text comparison.
    const bool comma = testenv::useCommaDecimalLocale(why); // numbers must still use '.'
    RecordSpec spec;
    spec.fix = 1;
    spec.rcr = 'T';
    spec.ms = 5;
    spec.lat = 3412.5;
    spec.lon = -11830.0;
    spec.time = 1000;
    spec.speed = 10.5f;
    spec.altitude = 2.0f;
    spec.heading = 90.0f;
    spec.gx = 8192;
    spec.gy = 0;
    spec.gz = -8192;
    spec.maxSnr = 40;
    spec.hdop = 0.5f;
    spec.vdop = 1.5f;
    spec.satsInView = 9;
    spec.satsUsed = 7;
    spec.fixQuality = 1;
    spec.battery = 80;
    LeBytes file = record(spec);
    // The file holds fix 1, 0, 4 and 3, of which the first and last become rows. Reading samples
    // for type 5 would drop fix 1, so the CSV rule is a separate one.
    file.append(withFix(0)).append(withFix(4));
    spec.fix = 3;
    file.append(record(spec));
    writeLog("in.BIN", file);

    CDataConverter conv(5);
    std::vector<double> progress;
    int done = 0;
    conv.setCallbacks([&progress](double p) { progress.push_back(p); }, [&done] { ++done; }, nullptr);
    const std::string outPath = m_dir + "/out.csv";
    EXPECT_TRUE(conv.convertToCsv((m_dir + "/in.BIN").c_str(), outPath.c_str(), 1));
    // The locale is put back once the conversion has run, so the comparisons below do not depend
    // on it.
    testenv::useCLocale();

    std::ifstream in(outPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string row = ", T, 5, 34.208333, -118.500000, 1000, 10.500000, 2.000000, 90.000000, 1.000000, "
                            "0.000000, -1.000000, 40, 0.500000, 1.500000, 9, 7, 1, 80\n";
    EXPECT_EQ(text.str(),
              "Fix Status, RCR, Millisecond, Latitude, Longitude, Time, Speed, Altitude, Heading, "
              "Gx, Gy, Gz, Max SNR, HDOP, VDOP, Satellite Count(view), Satellite Count(used), "
              "Fix Quality, Battery Percent\n1" +
                  row + "3" + row)
        << (comma ? "" : why);
    // Four records make steps of 25. No call is expected at 75, the step of the third record,
    // whose fix is 4.
    EXPECT_EQ(progress, (std::vector<double>{25.0, 50.0, 100.0}));
    EXPECT_EQ(done, 1);

    // Any other mode writes nothing but still walks the file.
    EXPECT_TRUE(conv.convertToCsv((m_dir + "/in.BIN").c_str(), outPath.c_str(), 0));
    // The earlier rows are gone too: the output file is emptied on opening, even in a mode that
    // writes neither header nor rows.
    EXPECT_EQ(std::filesystem::file_size(outPath), 0u);
}

TEST_F(DataConverterTest, CsvOpenFailures)
{
    CDataConverter conv(0);
    std::vector<int> errors;
    conv.setCallbacks(nullptr, nullptr, [&errors](int code) { errors.push_back(code); });
    const std::string outPath = m_dir + "/empty.csv";
    testing::internal::CaptureStdout();
    // Both paths are bad, yet just the output message appears, because the output is opened first
    // and its failure ends the conversion.
    EXPECT_FALSE(conv.convertToCsv((m_dir + "/missing.BIN").c_str(), "/nonexistent/dir/out.csv", 1));
    EXPECT_FALSE(conv.convertToCsv((m_dir + "/missing.BIN").c_str(), outPath.c_str(), 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[DataConverter:118][ERR] Open output file .... [fail]\n"
              "[DataConverter:163][ERR] Open input file .... [fail]\n");
    // Either failure reports the same code 1; the printed message is what tells them apart.
    EXPECT_EQ(errors, (std::vector<int>{1, 1}));
    ASSERT_TRUE(std::filesystem::exists(outPath)); // created empty before the input failed
    EXPECT_EQ(std::filesystem::file_size(outPath), 0u);
}
} // namespace
