#pragma once
// Reader of the lap timers' binary session logs (".BIN"): fixed 64-byte little-endian
// records from offset 0, no file header. Each record is decoded (positions from packed
// degrees-and-minutes to decimal degrees, acceleration from raw counts to g); the records
// whose fix status is valid for the device type are handed to the caller one at a time.

#include <cstdint>
#include <cstdio>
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
    bool convertToCsv(const char* inputPath, const char* outputPath, int csvMode);

    void decodeRecord();
    bool isValidFix(int fixStatus) const;

    int getDeviceType() const { return m_nDeviceType; }
    double getGScale() const { return m_dGScale; }
    // The working buffers: the raw record last read and its decoded form.
    uint8_t* inputBuffer() { return m_inBuf; }
    const DecodedLogRecord_S& decoded() const { return m_decoded; }

    void reportProgress(double percent);
    void reportDone();
    void reportError(int code);

private:
    void writeCsvHeader(FILE* out);
    void writeCsvRow(FILE* out);
    void finishCsv(FILE* out);
    void startReading();
    // Clears both working buffers and reads the next record; bytes past the end stay zero.
    void readNextRecord(FILE* file);

    int m_nDeviceType;
    double m_dGScale;
    int m_nCsvMode = 0;
    ProgressHook m_progressHook;
    DoneHook m_doneHook;
    ErrorHook m_errorHook;

    // Per converter, so two imports running at once never share them.
    uint8_t m_inBuf[BinLogRecord_S::kSize];
    DecodedLogRecord_S m_decoded;
    size_t m_lastRead = 0;
    static constexpr size_t kChunkRecords = 4096;
    std::vector<uint8_t> m_chunk;
    size_t m_chunkPos = 0;
    size_t m_chunkLen = 0;
    bool m_chunkAtEnd = false;
};
