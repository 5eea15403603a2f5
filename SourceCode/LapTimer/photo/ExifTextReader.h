#pragma once
// Picks the photo's fields out of the tag listing the outside tag tool writes beside a photo
// ("<path without extension>.exif"): one "Description   : value" line per tag, numbers plain.

#include "Platform/mfc/CString.h"

#include <cmath>

#include <cstdint>

// What a photo's tags say about the camera and the shot.
struct PhotoCamera_S
{
    CString make;
    CString model;
    bool flashFired = false;
    double focalLength = 0; // millimetres
    // Negative: whole seconds; positive: N of 1/N s rounded to tens as cameras print it.
    int exposure = 1;
    double fNumber = 0;
    int iso = 0;
    double exposureBias = 0; // EV
};

class CExifTextReader
{
public:
    // False when the path has no extension dot or the listing cannot be opened; the fields then
    // keep their start values. A key that occurs twice keeps the later value.
    bool readFile(const CString& photoPath);

    void readDateTime(const CString& value);
    void readLatitude(const CString& value);
    void readLongitude(const CString& value);
    void readOrientation(const CString& value);
    void readMake(const CString& value);
    void readModel(const CString& value);
    void readFlash(const CString& value);
    void readFocalLength(const CString& value);
    void readExposureTime(const CString& value);
    void readFNumber(const CString& value);
    void readIso(const CString& value);
    void readExposureBias(const CString& value);
    void readImageWidth(const CString& value);
    void readImageHeight(const CString& value);

    // 100-ns units since 1601-01-01, as the camera stored it (no zone); 0 when unknown.
    uint64_t getTime() const { return m_nTime; }
    double getLatitude() const { return m_dLatitude; }
    double getLongitude() const { return m_dLongitude; }
    // Only a position on the globe counts; anything else is a broken tag.
    bool hasPosition() const
    {
        return m_bHasPosition && std::fabs(m_dLatitude) <= 90 && std::fabs(m_dLongitude) <= 180;
    }
    int getOrientation() const { return m_nOrientation; }
    const PhotoCamera_S& getCamera() const { return m_camera; }
    // The stored image's size in pixels; 0 when the listing has none.
    int getImageWidth() const { return m_nImageWidth; }
    int getImageHeight() const { return m_nImageHeight; }

private:
    void readLine(const CString& line);

    uint64_t m_nTime = 0;
    double m_dLatitude = 0;
    double m_dLongitude = 0;
    bool m_bHasPosition = false;
    int m_nOrientation = 1;
    PhotoCamera_S m_camera;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
};

// The value of "key : value" when the trimmed key equals `key` exactly; else empty.
CString getKeyValue(const CString& line, const wchar_t* key);

// "yyyy:mm:dd hh:mm:ss" as a file time; 0 unless it holds six numbers of a real calendar time.
uint64_t parseExifDateTime(const CString& text);

// The exposure number of a time in seconds (see CExifTextReader::getExposure).
int exposureFromSeconds(double seconds);
