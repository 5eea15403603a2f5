#pragma once
// The editable form of a MediaTek logger's 20-bit log content mask: one flag per record
// field, with conversions to and from the mask, two presets and the byte size of a record.

// Bits of the log content mask.
enum
{
    LOG_BIT_UTC = 0,
    LOG_BIT_VALID = 1,
    LOG_BIT_LAT = 2,
    LOG_BIT_LON = 3,
    LOG_BIT_HEIGHT = 4,
    LOG_BIT_SPEED = 5,
    LOG_BIT_HEADING = 6,
    LOG_BIT_DSTA = 7,
    LOG_BIT_DAGE = 8,
    LOG_BIT_PDOP = 9,
    LOG_BIT_HDOP = 10,
    LOG_BIT_VDOP = 11,
    LOG_BIT_NSAT = 12,
    LOG_BIT_SID = 13,
    LOG_BIT_ELE = 14,
    LOG_BIT_AZI = 15,
    LOG_BIT_SNR = 16,
    LOG_BIT_RCR = 17,
    LOG_BIT_MS = 18,
    LOG_BIT_DIST = 19,
    LOG_FIELD_COUNT = 20
};

// Field sizes in a stored record by bit number; the compact table is for loggers that
// store latitude and longitude in 4 bytes and height in 3. Entries 20..31 are 0.
extern const int g_mtkFieldSize[32];
extern const int g_mtkFieldSizeCompact[32];

struct LogContent_S
{
    enum
    {
        PRESET_NONE = 0,
        PRESET_BASIC = 1,
        PRESET_ALL_BUT_DIST = 2
    };

    // A flag counts as set only when it holds 1; setters store what they are given.
    int utc = 0;
    int ms = 0;
    int valid = 0;
    int lat = 0;
    int lon = 0;
    int height = 0;
    int speed = 0;
    int heading = 0;
    int dsta = 0;
    int dage = 0;
    int pdop = 0;
    int hdop = 0;
    int vdop = 0;
    int nsat = 0;
    int sid = 0;
    int ele = 0;
    int azi = 0;
    int snr = 0;
    int rcr = 0;
    int dist = 0;

    explicit LogContent_S(int preset = PRESET_NONE);
    ~LogContent_S() = default;

    void setPreset(int preset);
    void fromMask(int mask);
    int toMask() const;
    int countFields() const;

    void setUtc(int v) { utc = v; }
    int getUtc() const { return utc; }
    void setMs(int v) { ms = v; }
    int getMs() const { return ms; }
    void setValid(int v) { valid = v; }
    int getValid() const { return valid; }
    void setLat(int v) { lat = v; }
    int getLat() const { return lat; }
    void setLon(int v) { lon = v; }
    int getLon() const { return lon; }
    void setHeight(int v) { height = v; }
    int getHeight() const { return height; }
    void setSpeed(int v) { speed = v; }
    int getSpeed() const { return speed; }
    void setHeading(int v) { heading = v; }
    int getHeading() const { return heading; }
    void setDsta(int v) { dsta = v; }
    int getDsta() const { return dsta; }
    void setDage(int v) { dage = v; }
    int getDage() const { return dage; }
    void setPdop(int v) { pdop = v; }
    int getPdop() const { return pdop; }
    void setHdop(int v) { hdop = v; }
    int getHdop() const { return hdop; }
    void setVdop(int v) { vdop = v; }
    int getVdop() const { return vdop; }
    void setNsat(int v) { nsat = v; }
    int getNsat() const { return nsat; }
    void setSid(int v) { sid = v; }
    int getSid() const { return sid; }
    void setEle(int v) { ele = v; }
    int getEle() const { return ele; }
    void setAzi(int v) { azi = v; }
    int getAzi() const { return azi; }
    void setSnr(int v) { snr = v; }
    int getSnr() const { return snr; }
    void setRcr(int v) { rcr = v; }
    int getRcr() const { return rcr; }
    void setDist(int v) { dist = v; }
    int getDist() const { return dist; }

private:
    // The flag of a mask bit.
    int& flagOfBit(int bit);
    const int& flagOfBit(int bit) const;
};

// Bytes of one record of the mask without its satellite block.
int mtkRecordSize(int mask, bool compact);
// Bound of one record with the largest satellite block (31 satellites).
int mtkRecordMaxSize(int mask, bool compact);
