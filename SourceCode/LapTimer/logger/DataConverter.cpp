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

FILE* openRead(const std::wstring& path)
{
    return std::fopen(plat::wideToUtf8(path).c_str(), "rb");
}

// Size of an open file in bytes; 0 when it is not a regular file.
long long fileSize(FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<long long>(st.st_size);
}

int recordCount(FILE* file)
{
    const long long count = fileSize(file) / BinLogRecord_S::kSize;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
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
} // namespace

CDataConverter::CDataConverter(int deviceType)
    : m_nDeviceType(deviceType), m_dGScale(deviceType == 5 || deviceType == 6 ? 8192.0 : 256.0)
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

int CDataConverter::countRecords(const std::wstring& path)
{
    FILE* file = openRead(path);
    if (!file)
    {
        printOpenError("input", 199);
        return 0;
    }
    const int count = recordCount(file);
    std::fclose(file);
    return count;
}

void CDataConverter::readLog(const std::wstring& path, const ReadLogCallback& callback)
{
    FILE* file = openRead(path);
    if (!file)
    {
        printOpenError("input", 288);
        reportError(1);
        return;
    }
    readRecords(file, callback);
    std::fclose(file);
    reportDone();
}

void CDataConverter::startReading()
{
    m_chunk.resize(kChunkRecords * BinLogRecord_S::kSize);
    m_chunkPos = 0;
    m_chunkLen = 0;
    m_chunkAtEnd = false;
}

void CDataConverter::readNextRecord(FILE* file)
{
    std::memset(m_inBuf, 0, sizeof(m_inBuf));
    m_decoded = DecodedLogRecord_S();
    // Records are taken from a block read ahead; a short block read marks the end of the file
    // (or a read error), and its last bytes may be one partial record.
    if (m_chunkPos >= m_chunkLen && !m_chunkAtEnd)
    {
        m_chunkLen = std::fread(m_chunk.data(), 1, m_chunk.size(), file);
        m_chunkPos = 0;
        m_chunkAtEnd = m_chunkLen < m_chunk.size();
    }
    m_lastRead = std::min(sizeof(m_inBuf), m_chunkLen - m_chunkPos);
    std::memcpy(m_inBuf, m_chunk.data() + m_chunkPos, m_lastRead);
    m_chunkPos += m_lastRead;
}

void CDataConverter::readRecords(FILE* file, const ReadLogCallback& callback)
{
    if (!file)
        return;
    const int total = recordCount(file);
    std::rewind(file);
    startReading();
    int kept = 0;
    // A short read ends the loop: at the end of the file, and also on a read error, which
    // would never set the end-of-file indicator.
    for (;;)
    {
        readNextRecord(file);
        if (m_lastRead == 0)
            break;
        decodeRecord();
        if (isValidFix(m_decoded.fixStatus))
        {
            BinLogSample_S sample;
            sample.fixStatus = m_decoded.fixStatus;
            sample.time = m_decoded.time;
            sample.ms = m_decoded.ms;
            sample.lat = m_decoded.lat;
            sample.lon = m_decoded.lon;
            sample.speed = m_decoded.speed;
            sample.altitude = m_decoded.altitude;
            sample.heading = m_decoded.heading;
            sample.gx = m_decoded.gx;
            sample.gy = m_decoded.gy;
            sample.gz = m_decoded.gz;
            ++kept;
            if (callback)
                callback(&sample, percentOf(kept, total));
        }
        if (m_lastRead < sizeof(m_inBuf))
            break;
    }
}

void CDataConverter::decodeRecord()
{
    const uint8_t* in = m_inBuf;
    DecodedLogRecord_S& out = m_decoded;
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
    const double latDeg = std::trunc(std::trunc(lat) / 100.0);
    out.lat = latDeg + (lat - latDeg * 100.0) / 60.0;
    const double lonDeg = std::trunc(lon / 100.0);
    out.lon = lonDeg + (lon - lonDeg * 100.0) / 60.0;

    out.gx = gx / m_dGScale;
    out.gy = gy / m_dGScale;
    out.gz = gz / m_dGScale;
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
    const DecodedLogRecord_S& r = m_decoded;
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
    const int total = recordCount(in);
    startReading();
    int kept = 0;
    for (;;)
    {
        readNextRecord(in);
        if (m_lastRead == 0)
            break;
        decodeRecord();
        if (m_decoded.fixStatus >= 1 && m_decoded.fixStatus <= 3)
        {
            ++kept;
            writeCsvRow(out);
            reportProgress(total > 0 ? static_cast<double>(kept) / total * 100.0 : 100.0);
        }
        if (m_lastRead < sizeof(m_inBuf))
            break;
    }
    finishCsv(out);
    reportProgress(100.0);
    std::fclose(in);
    std::fclose(out);
    reportDone();
    return true;
}
