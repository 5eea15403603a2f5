#pragma once
// One latitude or longitude as decimal degrees together with its text. Reads typed
// coordinates (decimal degrees, degrees and minutes, degrees minutes and seconds, with or
// without a hemisphere letter) freely or by a positional template, and writes a value by a
// printf-like template whose conversion letters are "HDMSChdmsc%":
//   %H %h hemisphere letter      %D whole |degrees|   %C whole signed degrees
//   %M whole minutes             %S rounded seconds
//   %d |degrees| %c signed degrees %m decimal minutes %s decimal seconds (floating)
// Flags, width and precision between '%' and the letter are passed to printf ("%02D", "%.3m").
// Numbers are written and read in the C locale.

#include <string>

class CCoordFormat
{
public:
    enum
    {
        AXIS_NONE = 0,
        AXIS_LONGITUDE = 1,
        AXIS_LATITUDE = 2,
        AXIS_INVALID = 3
    };

    static constexpr const char* kDefaultTemplate = "%H%D %m";

    CCoordFormat() = default;
    explicit CCoordFormat(int axis);
    CCoordFormat(const char* text, int axis);
    CCoordFormat(const char* text, const char* templ, int axis);
    // The first two parts are joined directly, the third and fourth each after a blank.
    CCoordFormat(const char* part1, const char* part2, const char* part3, const char* part4);
    CCoordFormat(char hemisphere, double degrees, double minutes, double seconds, const char* templ);
    CCoordFormat(double value, int axis, const char* templ);
    CCoordFormat(const CCoordFormat&) = default;
    CCoordFormat& operator=(const CCoordFormat&) = default;

    // Stores axis and text and parses the text by the template (freely when it is empty).
    void parse(const char* text, const char* templ, int axis);
    void setText(const char* text);
    void setValue(double value);
    // Formats the value by the template (the default when empty); a copy of the new text.
    std::string format(const char* templ);

    double getValue() const { return m_dValue; }
    const std::string& getText() const { return m_sText; }
    int getAxis() const { return m_nAxis; }
    bool isLongitude() const { return m_nAxis == AXIS_LONGITUDE; }
    bool isLatitude() const { return m_nAxis == AXIS_LATITUDE; }
    bool isInvalid() const { return m_nAxis == AXIS_INVALID; }
    char hemisphereLetter() const;
    void reset();

    // Sign of a hemisphere letter; N/S and E/W also set the axis.
    int hemisphereSign(char letter);
    static double powInt(double x, int n);

private:
    void parseFree();
    void parseTemplate(const std::string& templ);
    void finishParse(double degrees, double minutes, double seconds, int sign);
    void makeInvalid();
    // The number starting at or after `pos`; `pos` moves past it (to the end when none).
    double nextNumber(size_t& pos) const;
    std::string formatConversion(const std::string& piece, char letter) const;

    int m_nAxis = AXIS_NONE;
    std::string m_sText;
    double m_dValue = 0.0;
};
