/*
 * Converts longitude and latitude to window pixels and back with one linear step per axis, read
 * from the step tables at the current zoom. setView and setCenter store the view and then let
 * updateOrigin derive the latitude steps and the position of the top left corner, which both
 * conversions start from. The latitude steps are 0 until then and geoToPixel divides by them, so a
 * view must be set first.
 */
#include "MapViewProj.h"

#include "zqGeoBox.h"
#include "zqGeoPoint.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2 = 1.4142135623730951;

double toRadians(double degrees)
{
    return degrees * kPi / 180;
}

int clampZoom(int zoom)
{
    // Out of range zooms go to the nearer end: 60 becomes 50 and -3 becomes 0.
    return zoom > CMapViewProj::kZoomSteps - 1 ? CMapViewProj::kZoomSteps - 1 : (zoom < 0 ? 0 : zoom);
}
} // namespace

CMapViewProj::CMapViewProj()
    : m_nZoom(0), m_dCenterLon(0), m_dCenterLat(0), m_nWidth(0), m_nHeight(0), m_dOriginLon(0),
      m_dOriginLat(0), m_dLatStep{}, m_dRotation(0)
{
    m_dLonStep[0] = 1.41312;
    for (int i = 1; i < kZoomSteps; ++i)
        m_dLonStep[i] = m_dLonStep[i - 1] / kSqrt2;
}

void CMapViewProj::updateOrigin(double lat)
{
    // At latitude 60 the cosine is 0.5, so a pixel row spans half as many degrees as a pixel
    // column.
    const double c = std::cos(toRadians(lat));
    for (int i = 0; i < kZoomSteps; ++i)
        m_dLatStep[i] = c * m_dLonStep[i];
    m_dOriginLon = m_dCenterLon - m_nWidth * m_dLonStep[m_nZoom] / 2;
    m_dOriginLat = m_dCenterLat + m_nHeight * m_dLatStep[m_nZoom] / 2;
}

void CMapViewProj::setView(double lon, double lat, int zoom, int width, int height)
{
    m_nZoom = clampZoom(zoom);
    m_dCenterLon = lon;
    m_dCenterLat = lat;
    m_nWidth = width;
    m_nHeight = height;
    updateOrigin(lat);
}

void CMapViewProj::setCenter(double lon, double lat)
{
    // m_nZoom is public and may hold anything by now, so it is clamped again before it indexes the
    // step tables.
    m_nZoom = clampZoom(m_nZoom);
    m_dCenterLon = lon;
    m_dCenterLat = lat;
    updateOrigin(lat);
}

void CMapViewProj::geoToPixel(double lon, double lat, int* x, int* y) const
{
    int px = static_cast<int>((lon - m_dOriginLon) / m_dLonStep[m_nZoom]);
    int py = static_cast<int>((m_dOriginLat - lat) / m_dLatStep[m_nZoom]);
    // With y growing downwards a positive angle turns clockwise. The turn starts from the already
    // truncated pixel.
    if (m_dRotation != 0)
    {
        const int cx = m_nWidth / 2;
        const int cy = m_nHeight / 2;
        const double dx = px - cx;
        const double dy = py - cy;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double theta = std::atan2(dy, dx) + m_dRotation;
        px = static_cast<int>(cx + std::cos(theta) * r);
        py = static_cast<int>(cy + std::sin(theta) * r);
    }
    if (x)
        *x = px;
    if (y)
        *y = py;
}

void CMapViewProj::pixelToGeo(int x, int y, double* lon, double* lat, bool unrotate) const
{
    // Without unrotate the pixel is read as one of the unturned drawing, which fitZoom and
    // getViewBox rely on for the window corners.
    if (m_dRotation != 0 && unrotate)
    {
        const int cx = m_nWidth / 2;
        const int cy = m_nHeight / 2;
        const double dx = x - cx;
        const double dy = y - cy;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double theta = std::atan2(dy, dx) - m_dRotation;
        x = static_cast<int>(cx + std::cos(theta) * r);
        y = static_cast<int>(cy + std::sin(theta) * r);
    }
    if (lon)
        *lon = x * m_dLonStep[m_nZoom] + m_dOriginLon;
    if (lat)
        *lat = m_dOriginLat - y * m_dLatStep[m_nZoom];
}

int CMapViewProj::fitZoom(double minLon, double maxLon, double minLat, double maxLat, int width,
                          int height) const
{
    // Going from the finest step to the coarsest makes the first hit the closest view. The
    // comparisons are strict, so a box that touches the window edge does not fit.
    for (int zoom = kZoomSteps - 1; zoom >= 0; --zoom)
    {
        CMapViewProj probe;
        probe.setView((minLon + maxLon) / 2, (minLat + maxLat) / 2, zoom, width, height);
        double left = 0, top = 0, right = 0, bottom = 0;
        probe.pixelToGeo(0, 0, &left, &top, false);
        probe.pixelToGeo(width, height, &right, &bottom, false);
        if (left < minLon && maxLon < right && bottom < minLat && maxLat < top)
            return zoom;
    }
    return 0;
}

void CMapViewProj::setRotation(double degrees)
{
    if (degrees == 0)
    {
        m_dRotation = 0;
        return;
    }
    // 450 becomes 90 and -90 becomes 270, while 360 itself stays as it is.
    while (degrees > 360)
        degrees -= 360;
    while (degrees < 0)
        degrees += 360;
    m_dRotation = toRadians(degrees);
}

void CMapViewProj::getViewBox(zqGeoBox_C& box) const
{
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    pixelToGeo(0, 0, &lon0, &lat0, false);
    pixelToGeo(m_nWidth, m_nHeight, &lon1, &lat1, false);
    box = zqGeoBox_C(zqGeoPoint_C(lon0, lat0, -5000), zqGeoPoint_C(lon1, lat1, -5000));
}
