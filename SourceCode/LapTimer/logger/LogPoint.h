#pragma once
// One point read from a GPS logger's flash: time, fix, position, motion, acceleration,
// type marks and optional texts. Plain data: a new point is all zero and points are copied
// byte for byte; the texts point into one program-wide pool of interned strings, so copies
// share them.

#include <cstdint>

struct LogPoint_S
{
    enum
    {
        TYPE_POINT = 0,
        TYPE_MARKED = 1,
        TYPE_SECOND_MARK = 2
    };

    int type;
    int flag;
    int valid;    // 0 no fix, else the logger's fix-validity value
    int64_t time; // UTC seconds since 1970-01-01
    double lat;
    double lon;
    float height;  // m
    float speed;   // km/h
    float heading; // degrees
    float rcr;     // record reason
    int16_t ms;
    int16_t gx;
    int16_t gy;
    int16_t gz;
    int16_t extra;
    const wchar_t* name;
    const wchar_t* text2;
    const wchar_t* text3;
    const wchar_t* text4;

    LogPoint_S();
    void clear();
    void assign(const LogPoint_S& other);

    // Intern the text in the shared pool; a null text changes nothing.
    void setName(const wchar_t* text);
    void setText2(const wchar_t* text);
    void setText3(const wchar_t* text);
    void setText4(const wchar_t* text);

    bool hasFix() const { return valid != 0; }
    bool hasValidPosition() const;
    bool inTimeWindow(int64_t start, int64_t end) const;
    bool isAcceptable(int64_t start, int64_t end) const;

    void initWayPoint(const wchar_t* pointName, double latitude, double longitude, float pointHeight,
                      int16_t extraValue, int64_t utc, const wchar_t* thirdText);
    void initTrackPoint(int64_t utc, double latitude, double longitude, float pointHeight, float pointSpeed,
                        bool marked, const wchar_t* pointName, const wchar_t* thirdText);
    void initFlagText2(const wchar_t* secondText, int flagValue);

    // The shared pool's copy of a text (equal texts give the same pointer).
    static const wchar_t* intern(const wchar_t* text);
};
