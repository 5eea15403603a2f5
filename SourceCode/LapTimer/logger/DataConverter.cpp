#include "DataConverter.h"

#include "LocaleScopeC.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace
{
const char* const kUnit = "DataConverter";

uint16_t readU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t readU64(const uint8_t* p)
{
    return static_cast<uint64_t>(readU32(p)) | (static_cast<uint64_t>(readU32(p + 4)) << 32);
}

int16_t readI16(const uint8_t* p)
{
    return static_cast<int16_t>(readU16(p));
}

float readF32(const uint8_t* p)
{
    return std::bit_cast<float>(readU32(p));
}

double readF64(const uint8_t* p)
{
    return std::bit_cast<double>(readU64(p));
}

void printOpenError(const char* what, int line)
{
    std::printf("[%s:%d][ERR] Open %s file .... [fail]\n", kUnit, line, what);
    std::fflush(stdout);
}

// Size of an open file in bytes; 0 when it is not a regular file.
long long fileSize(FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<long long>(st.st_size);
}

// Kept records against all records of the file. A trailing partial record can make the
// kept count exceed the whole-record count; a progress above 100 would break a gauge.
int percentOf(int kept, int total)
{
    if (total <= 0)
        return 100;
    const double percent = static_cast<double>(kept) / total * 100.0;
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

// std::trunc, which without a rounding instruction is a library call: a conversion to an
// integer truncates the same way, and the sign is put back for -0.
inline double truncZero(double x)
{
    constexpr double kWhole = 4503599627370496.0; // 2^52: from here on every double is whole
    if (!(std::fabs(x) < kWhole))
        return x; // whole already, infinite or NaN
    return std::copysign(static_cast<double>(static_cast<int64_t>(x)), x);
}

// trunc(trunc(x) / 100.0) when `wholeFirst`, else trunc(x / 100.0), bit for bit, without dividing
// where |x| < 2^40. There both equal the integer quotient q of x's whole part: |x| / 100 is at
// least |q| exactly, and to round up to |q| + 1 it would have to lie within 50 units in the last
// place of |q| + 1 below 100 (|q| + 1), while the doubles below it are at least 64 such
// units apart (it is never a power of two).
inline double wholeHundreds(double x, bool wholeFirst)
{
    constexpr double kExact = 1099511627776.0; // 2^40
    if (!(std::fabs(x) < kExact))
        return wholeFirst ? truncZero(truncZero(x) / 100.0) : truncZero(x / 100.0);
    return std::copysign(static_cast<double>(static_cast<int64_t>(x) / 100), x);
}

// One record; gStep is the reciprocal of the device's g scale.
inline void decodeOne(const uint8_t* in, DecodedLogRecord_S& out, double gStep)
{
    out.fixStatus = in[BinLogRecord_S::kFixStatus];
    out.rcr = static_cast<char>(in[BinLogRecord_S::kRcr]);
    out.ms = readI16(in + BinLogRecord_S::kMs);
    const double lat = readF64(in + BinLogRecord_S::kLat);
    const double lon = readF64(in + BinLogRecord_S::kLon);
    out.time = static_cast<int32_t>(readU32(in + BinLogRecord_S::kTime));
    out.speed = readF32(in + BinLogRecord_S::kSpeed);
    out.altitude = readF32(in + BinLogRecord_S::kAltitude);
    out.heading = readF32(in + BinLogRecord_S::kHeading);
    const int16_t gx = readI16(in + BinLogRecord_S::kGx);
    const int16_t gy = readI16(in + BinLogRecord_S::kGy);
    const int16_t gz = readI16(in + BinLogRecord_S::kGz);
    out.maxSnr = readI16(in + BinLogRecord_S::kMaxSnr);
    out.hdop = readF32(in + BinLogRecord_S::kHdop);
    out.vdop = readF32(in + BinLogRecord_S::kVdop);
    out.satsInView = in[BinLogRecord_S::kSatsInView];
    out.satsUsed = in[BinLogRecord_S::kSatsUsed];
    out.fixQuality = in[BinLogRecord_S::kFixQuality];
    out.batteryPercent = in[BinLogRecord_S::kBatteryPercent];

    // ddmm.mmmm to degrees; truncation toward zero keeps the sign of south and west in
    // both parts. Done in double so a corrupt value cannot overflow an integer.
    const double latDeg = wholeHundreds(lat, true);
    out.lat = latDeg + (lat - latDeg * 100.0) / 60.0;
    const double lonDeg = wholeHundreds(lon, false);
    out.lon = lonDeg + (lon - lonDeg * 100.0) / 60.0;

    // The scales are powers of two, so the product equals the quotient bit for bit.
    out.gx = gx * gStep;
    out.gy = gy * gStep;
    out.gz = gz * gStep;
}
} // namespace

CDataConverter::CDataConverter(int deviceType)
    : m_nDeviceType(deviceType), m_dGScale(deviceType == 5 || deviceType == 6 ? 8192.0 : 256.0),
      m_dGStep(1.0 / m_dGScale)
{
    std::memset(m_inBuf, 0, sizeof(m_inBuf));
}

CDataConverter::~CDataConverter() = default;

void CDataConverter::setCallbacks(ProgressHook progress, DoneHook done, ErrorHook error)
{
    if (progress)
        m_progressHook = std::move(progress);
    if (done)
        m_doneHook = std::move(done);
    if (error)
        m_errorHook = std::move(error);
}

void CDataConverter::reportProgress(double percent)
{
    if (m_progressHook)
        m_progressHook(percent);
}

void CDataConverter::reportDone()
{
    if (m_doneHook)
        m_doneHook();
}

void CDataConverter::reportError(int code)
{
    if (m_errorHook)
        m_errorHook(code);
}

FILE* CDataConverter::openInput(const std::wstring& path, int line)
{
    FILE* file = std::fopen(plat::wideToUtf8(path).c_str(), "rb");
    if (!file)
        printOpenError("input", line);
    return file;
}

int CDataConverter::wholeRecords(FILE* file)
{
    const long long count = fileSize(file) / BinLogRecord_S::kSize;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

void CDataConverter::PercentSteps::step(int kept)
{
    m_nPercent = percentOf(kept, m_nTotal);
    if (m_nPercent >= 100)
    {
        m_nNext = INT_MAX;
        return;
    }
    // The first count past `kept` with a higher percentage. The estimate is corrected with the
    // very function that gives the figures, which never falls as the count grows.
    const long long estimate = (static_cast<long long>(m_nPercent) + 1) * m_nTotal / 100;
    int next = static_cast<int>(std::clamp<long long>(estimate, static_cast<long long>(kept) + 1, INT_MAX));
    while (next > kept + 1 && percentOf(next - 1, m_nTotal) > m_nPercent)
        --next;
    while (next < INT_MAX && percentOf(next, m_nTotal) == m_nPercent)
        ++next;
    m_nNext = next;
}

int CDataConverter::countRecords(const std::wstring& path)
{
    FILE* file = openInput(path, 199);
    if (!file)
        return 0;
    const int count = wholeRecords(file);
    std::fclose(file);
    return count;
}

void CDataConverter::readLog(const std::wstring& path, const ReadLogCallback& callback)
{
    readLogWith(path, [&callback](BinLogSample_S* sample, int percent) {
        if (callback)
            callback(sample, percent);
    });
}

void CDataConverter::readRecords(FILE* file, const ReadLogCallback& callback)
{
    readRecordsWith(file, [&callback](BinLogSample_S* sample, int percent) {
        if (callback)
            callback(sample, percent);
    });
}

void CDataConverter::decodeRecord()
{
    decodeOne(m_inBuf, m_decoded, m_dGStep);
    m_pCurrent = &m_decoded;
}

void CDataConverter::decodeBatch(const uint8_t* in, size_t count)
{
    DecodedLogRecord_S* out = m_batch.data();
    const double gStep = m_dGStep;
    for (size_t i = 0; i < count; ++i)
        decodeOne(in + i * BinLogRecord_S::kSize, out[i], gStep);
}

bool CDataConverter::isValidFix(int fixStatus) const
{
    switch (m_nDeviceType)
    {
    case 0:
    case 1:
    case 2:
        return fixStatus == 1 || fixStatus == 2;
    case 3:
    case 4:
    case 5:
    case 6:
        return fixStatus == 2 || fixStatus == 3;
    default:
        return false;
    }
}

void CDataConverter::writeCsvHeader(FILE* out)
{
    if (m_nCsvMode != 1)
        return;
    std::fputs("Fix Status, RCR, Millisecond, Latitude, Longitude, Time, Speed, Altitude, Heading, Gx, Gy, "
               "Gz, Max SNR, HDOP, VDOP, Satellite Count(view), Satellite Count(used), Fix Quality, "
               "Battery Percent\n",
               out);
}

void CDataConverter::writeCsvRow(FILE* out)
{
    if (m_nCsvMode != 1)
        return;
    const DecodedLogRecord_S& r = decoded();
    LocaleScopeC cLocale;
    std::fprintf(out, "%d, %c, %d, %f, %f, %d, %f, %f, %f, %f, %f, %f, %d, %f, %f, %d, %d, %d, %d\n",
                 r.fixStatus, r.rcr, r.ms, r.lat, r.lon, r.time, r.speed, r.altitude, r.heading, r.gx, r.gy,
                 r.gz, r.maxSnr, r.hdop, r.vdop, r.satsInView, r.satsUsed, r.fixQuality, r.batteryPercent);
}

void CDataConverter::finishCsv(FILE*) {}

bool CDataConverter::convertToCsv(const char* inputPath, const char* outputPath, int csvMode)
{
    m_nCsvMode = csvMode;
    FILE* out = outputPath ? std::fopen(outputPath, "w") : nullptr;
    if (!out)
    {
        printOpenError("output", 118);
        reportError(1);
        return false;
    }
    FILE* in = inputPath ? std::fopen(inputPath, "rb") : nullptr;
    if (!in)
    {
        std::fclose(out);
        printOpenError("input", 163);
        reportError(1);
        return false;
    }
    writeCsvHeader(out);
    const int total = wholeRecords(in);
    int kept = 0;
    walkRecords(in, [&] {
        const int fix = decoded().fixStatus;
        if (fix < 1 || fix > 3)
            return;
        ++kept;
        writeCsvRow(out);
        reportProgress(total > 0 ? static_cast<double>(kept) / total * 100.0 : 100.0);
    });
    finishCsv(out);
    reportProgress(100.0);
    std::fclose(in);
    std::fclose(out);
    reportDone();
    return true;
}
