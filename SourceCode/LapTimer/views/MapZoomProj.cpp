/*
 * Does the same linear conversion between degrees and pixels as CMapViewProj, but with halving
 * zoom steps and no rotation. setView recomputes the latitude steps and the top left corner, and
 * both conversions read them.
 */
#include "MapZoomProj.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.141592653589793;
} // namespace

CMapZoomProj::CMapZoomProj()
    : m_nZoom(0), m_dCenterLon(0), m_dCenterLat(0), m_nWidth(0), m_nHeight(0), m_dOriginLon(0),
      m_dOriginLat(0), m_dLatStep{}
{
    m_dLonStep[0] = 1.41312;
    for (int i = 1; i < kZoomSteps; ++i)
        m_dLonStep[i] = m_dLonStep[i - 1] / 2;
}

CMapZoomProj* CMapZoomProj::getInstance()
{
    // Both statics are initialised once, on the first call. The default view is therefore set a
    // single time and later calls leave an owner's view alone.
    static CMapZoomProj instance;
    static const bool viewSet = [] {
        instance.setView(0, 0, 0, 256, 256);
        return true;
    }();
    (void)viewSet;
    return &instance;
}

void CMapZoomProj::setView(double lon, double lat, int zoom, int width, int height)
{
    // A negative zoom goes to the finest step too, unlike in CMapViewProj, where it becomes 0.
    m_nZoom = (zoom < 0 || zoom > kZoomSteps - 1) ? kZoomSteps - 1 : zoom;
    m_dCenterLon = lon;
    m_dCenterLat = lat;
    m_nWidth = width;
    m_nHeight = height;
    const double c = std::cos(lat * kPi / 180);
    for (int i = 0; i < kZoomSteps; ++i)
        m_dLatStep[i] = c * m_dLonStep[i];
    // The origin reads the zoom, centre, size and latitude steps, so it comes last.
    m_dOriginLon = m_dCenterLon - m_nWidth * m_dLonStep[m_nZoom] / 2;
    m_dOriginLat = m_dCenterLat + m_nHeight * m_dLatStep[m_nZoom] / 2;
}

void CMapZoomProj::geoToPixel(double lon, double lat, int* x, int* y) const
{
    if (x)
        *x = static_cast<int>((lon - m_dOriginLon) / m_dLonStep[m_nZoom]);
    if (y)
        *y = static_cast<int>((m_dOriginLat - lat) / m_dLatStep[m_nZoom]);
}

void CMapZoomProj::pixelToGeo(int x, int y, double* lon, double* lat) const
{
    if (lon)
        *lon = x * m_dLonStep[m_nZoom] + m_dOriginLon;
    if (lat)
        *lat = m_dOriginLat - y * m_dLatStep[m_nZoom];
}

int CMapZoomProj::fitZoom(double minLon, double maxLon, double minLat, double maxLat, int width,
                          int height) const
{
    for (int zoom = kZoomSteps - 1; zoom >= 0; --zoom)
    {
        // The trial views are set on a local object, so fitting a box does not disturb the shared
        // instance.
        CMapZoomProj probe;
        probe.setView((minLon + maxLon) / 2, (minLat + maxLat) / 2, zoom, width, height);
        double left = 0, top = 0, right = 0, bottom = 0;
        probe.pixelToGeo(0, 0, &left, &top);
        probe.pixelToGeo(width, height, &right, &bottom);
        if (left < minLon && maxLon < right && bottom < minLat && maxLat < top)
            return zoom;
    }
    return 0;
}
