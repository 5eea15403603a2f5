#pragma once
// Reader of the lap timers' binary session logs (".BIN"): fixed 64-byte little-endian
// records from offset 0, no file header. Each record is decoded (positions from packed
// degrees-and-minutes to decimal degrees, acceleration from raw counts to g); the records
// whose fix status is valid for the device type are handed to the caller one at a time.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Layout of one record of the log file (BinLogRecord_S): byte offsets of its fields.
struct BinLogRecord_S
{
    static constexpr int kSize = 64;
    static constexpr int kFixStatus = 0; // u8
    static constexpr int kRcr = 1;       // char
    static constexpr int kMs = 2;        // i16
    static constexpr int kLat = 4;       // f64, ddmm.mmmm
    static constexpr int kLon = 12;      // f64, dddmm.mmmm
    static constexpr int kTime = 20;     // i32, UTC seconds
    static constexpr int kSpeed = 24;    // f32, km/h
    static constexpr int kAltitude = 28; // f32, m
    static constexpr int kHeading = 32;  // f32, degrees
    static constexpr int kGx = 36;       // i16 raw counts
    static constexpr int kGy = 38;
    static constexpr int kGz = 40;
    static constexpr int kMaxSnr = 42;         // i16
    static constexpr int kHdop = 44;           // f32
    static constexpr int kVdop = 48;           // f32
    static constexpr int kSatsInView = 52;     // u8
    static constexpr int kSatsUsed = 53;       // u8
    static constexpr int kFixQuality = 54;     // u8
    static constexpr int kBatteryPercent = 55; // u8; bytes 56..63 are reserved
};

struct DecodedLogRecord_S
{
    int16_t fixStatus = 0;
    char rcr = 0;
    int16_t ms = 0;
    double lat = 0.0; // decimal degrees
    double lon = 0.0;
    int32_t time = 0; // UTC seconds
    float speed = 0.0f;
    float altitude = 0.0f;
    float heading = 0.0f;
    double gx = 0.0; // g
    double gy = 0.0;
    double gz = 0.0;
    int16_t maxSnr = 0;
    float hdop = 0.0f;
    float vdop = 0.0f;
    int16_t satsInView = 0;
    int16_t satsUsed = 0;
    int16_t fixQuality = 0;
    int16_t batteryPercent = 0;
};

// One kept record as the caller gets it; valid only during the callback.
struct BinLogSample_S
{
    int fixStatus;
    int time;
    int ms;
    double lat;
    double lon;
    double speed;
    double altitude;
    double heading;
    double gx;
    double gy;
    double gz;
};

// Called for each kept record with the percentage of the file's records passed so far.
using ReadLogCallback = std::function<void(BinLogSample_S* sample, int percent)>;

class CDataConverter
{
public:
    using ProgressHook = std::function<void(double percent)>;
    using DoneHook = std::function<void()>;
    using ErrorHook = std::function<void(int code)>;

    explicit CDataConverter(int deviceType);
    ~CDataConverter();
    CDataConverter(const CDataConverter&) = delete;
    CDataConverter& operator=(const CDataConverter&) = delete;

    // Empty hooks keep the hook set before.
    void setCallbacks(ProgressHook progress, DoneHook done, ErrorHook error);

    // Whole records in the file; 0 when it cannot be opened.
    int countRecords(const std::wstring& path);
    void readLog(const std::wstring& path, const ReadLogCallback& callback);
    void readRecords(FILE* file, const ReadLogCallback& callback);
    // The same for any callable taking (BinLogSample_S*, int percent), called without the
    // indirection of a std::function: a large log makes millions of calls.
    template <typename OnSample> void readLogWith(const std::wstring& path, OnSample&& onSample);
    template <typename OnSample> void readRecordsWith(FILE* file, OnSample&& onSample);
    bool convertToCsv(const char* inputPath, const char* outputPath, int csvMode);

    // Decodes the input buffer into the decoded record.
    void decodeRecord();
    bool isValidFix(int fixStatus) const;

    int getDeviceType() const { return m_nDeviceType; }
    double getGScale() const { return m_dGScale; }
    // The working buffers: the raw record that decodeRecord() decodes (after a read, the file's
    // last record) and the decoded form, which is the current record's while a file's records
    // are handed out.
    uint8_t* inputBuffer() { return m_inBuf; }
    const DecodedLogRecord_S& decoded() const { return *m_pCurrent; }

    void reportProgress(double percent);
    void reportDone();
    void reportError(int code);

private:
    // The percentage of the file's records passed, recomputed only where it changes.
    class PercentSteps
    {
    public:
        explicit PercentSteps(int total) : m_nTotal(total) {}
        int at(int kept)
        {
            if (kept >= m_nNext)
                step(kept);
            return m_nPercent;
        }

    private:
        void step(int kept);
        int m_nTotal;
        int m_nPercent = 0;
        int m_nNext = 0;
    };

    static FILE* openInput(const std::wstring& path, int line);
    static int wholeRecords(FILE* file);

    void writeCsvHeader(FILE* out);
    void writeCsvRow(FILE* out);
    void finishCsv(FILE* out);
    // Decodes `count` whole records at `in` into the batch, in one loop so that the conversions
    // of neighbouring records overlap.
    void decodeBatch(const uint8_t* in, size_t count);
    // Decodes every record of the file from its start, read a block at a time, and calls
    // onRecord() after each; a trailing partial record is decoded with zeros after its bytes.
    // A short block read ends the walk: at the end of the file, and also on a read error, which
    // would never set the end-of-file indicator.
    template <typename OnRecord> void walkRecords(FILE* file, OnRecord&& onRecord);

    int m_nDeviceType;
    double m_dGScale;
    double m_dGStep; // 1 / m_dGScale, exact for the power-of-two scales
    int m_nCsvMode = 0;
    ProgressHook m_progressHook;
    DoneHook m_doneHook;
    ErrorHook m_errorHook;

    // Per converter, so two imports running at once never share them.
    uint8_t m_inBuf[BinLogRecord_S::kSize];
    DecodedLogRecord_S m_decoded;
    const DecodedLogRecord_S* m_pCurrent = &m_decoded; // in the batch while a file is walked
    static constexpr size_t kChunkRecords = 4096;
    static constexpr size_t kBatchRecords = 128;
    std::vector<uint8_t> m_chunk;
    std::vector<DecodedLogRecord_S> m_batch;
};

template <typename OnRecord> void CDataConverter::walkRecords(FILE* file, OnRecord&& onRecord)
{
    constexpr size_t kSize = BinLogRecord_S::kSize;
    m_chunk.resize(kChunkRecords * kSize);
    m_batch.resize(kBatchRecords);
    for (;;)
    {
        const size_t got = std::fread(m_chunk.data(), 1, m_chunk.size(), file);
        const size_t whole = got / kSize;
        for (size_t first = 0; first < whole; first += kBatchRecords)
        {
            const size_t count = std::min(kBatchRecords, whole - first);
            decodeBatch(m_chunk.data() + first * kSize, count);
            for (size_t i = 0; i < count; ++i)
            {
                m_pCurrent = &m_batch[i];
                onRecord();
            }
            m_decoded = *m_pCurrent;
            m_pCurrent = &m_decoded;
        }
        const uint8_t* const end = m_chunk.data() + whole * kSize;
        const size_t rest = got % kSize;
        if (rest > 0)
        {
            std::memset(m_inBuf, 0, sizeof(m_inBuf));
            std::memcpy(m_inBuf, end, rest);
            decodeRecord();
            onRecord();
            return;
        }
        if (got > 0)
            std::memcpy(m_inBuf, end - kSize, kSize);
        if (got < m_chunk.size())
            return;
    }
}

template <typename OnSample> void CDataConverter::readRecordsWith(FILE* file, OnSample&& onSample)
{
    if (!file)
        return;
    PercentSteps percent(wholeRecords(file));
    std::rewind(file);
    bool valid[256];
    for (int fix = 0; fix < 256; ++fix)
        valid[fix] = isValidFix(fix);
    int kept = 0;
    BinLogSample_S sample = BinLogSample_S(); // padding included: callers may compare samples whole
    walkRecords(file, [&] {
        const DecodedLogRecord_S& d = *m_pCurrent;
        if (!valid[static_cast<uint8_t>(d.fixStatus)])
            return;
        sample.fixStatus = d.fixStatus;
        sample.time = d.time;
        sample.ms = d.ms;
        sample.lat = d.lat;
        sample.lon = d.lon;
        sample.speed = d.speed;
        sample.altitude = d.altitude;
        sample.heading = d.heading;
        sample.gx = d.gx;
        sample.gy = d.gy;
        sample.gz = d.gz;
        onSample(&sample, percent.at(++kept));
    });
}

template <typename OnSample> void CDataConverter::readLogWith(const std::wstring& path, OnSample&& onSample)
{
    FILE* file = openInput(path, 288);
    if (!file)
    {
        reportError(1);
        return;
    }
    readRecordsWith(file, onSample);
    std::fclose(file);
    reportDone();
}
