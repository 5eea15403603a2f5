#pragma once
// The web-map flavour of the trace projection: 21 zoom steps, each half the previous one (the
// zoom levels 0 to 20 of a web map page), no rotation. One instance serves the whole program.
//
// Until an owner sets a view the instance shows the whole world around (0, 0) at zoom 0 in a
// 256 x 256 window, so conversions never divide by an unset latitude step.

class CMapZoomProj
{
public:
    static constexpr int kZoomSteps = 21;

    CMapZoomProj();

    static CMapZoomProj* getInstance();

    // A zoom outside 0..20 becomes 20.
    void setView(double lon, double lat, int zoom, int width, int height);
    void geoToPixel(double lon, double lat, int* x, int* y) const;
    void pixelToGeo(int x, int y, double* lon, double* lat) const;
    int fitZoom(double minLon, double maxLon, double minLat, double maxLat, int width, int height) const;

    // Read directly by the project export.
    int m_nZoom;
    double m_dCenterLon;
    double m_dCenterLat;

private:
    int m_nWidth;
    int m_nHeight;
    double m_dOriginLon;
    double m_dOriginLat;
    double m_dLonStep[kZoomSteps];
    double m_dLatStep[kZoomSteps];
};
