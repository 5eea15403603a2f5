#pragma once
// Geographic positions to window pixels and back for the trace views: a fixed number of degrees
// of longitude per pixel from a table of zoom steps (each the previous over the square root of
// two), latitude steps shrunk by the cosine of the centre latitude so a pixel covers about the
// same ground both ways, and an optional rotation of the drawing about the window centre. Rows
// grow downwards. Owners call setView from their size handling before they draw.

class zqGeoBox_C;

class CMapViewProj
{
public:
    static constexpr int kZoomSteps = 51;

    CMapViewProj();

    void setView(double lon, double lat, int zoom, int width, int height);
    void setCenter(double lon, double lat);
    void geoToPixel(double lon, double lat, int* x, int* y) const;
    void pixelToGeo(int x, int y, double* lon, double* lat, bool unrotate) const;
    // The closest zoom step that holds the box in a window of that size; 0 when none does.
    int fitZoom(double minLon, double maxLon, double minLat, double maxLat, int width, int height) const;
    // Degrees, clockwise on the screen; exactly 0 switches the rotation off.
    void setRotation(double degrees);
    double getRotation() const { return m_dRotation; }
    void getViewBox(zqGeoBox_C& box) const;

    // Read directly by the trace windows.
    int m_nZoom;
    double m_dCenterLon;
    double m_dCenterLat;

private:
    void updateOrigin(double lat);

    int m_nWidth;
    int m_nHeight;
    double m_dOriginLon;
    double m_dOriginLat;
    double m_dLonStep[kZoomSteps];
    double m_dLatStep[kZoomSteps];
    double m_dRotation; // radians
};
