// Both map projections against worked figures: steps and origin of a view, pixel conversions
// with and without rotation, the zoom that fits a box, and the shared instance's default view.

#include "MapViewProj.h"
#include "MapZoomProj.h"

#include "zqGeoBox.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MapViewProj, ViewStepsOriginAndConversions)
{
    CMapViewProj p;
    p.setView(10.0, 45.0, 30, 800, 600);
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    p.pixelToGeo(0, 0, &lon0, &lat0, true);
    // Steps over 1000 pixels, so the subtraction of nearby degrees loses nothing that matters.
    p.pixelToGeo(1000, 1000, &lon1, &lat1, true);
    EXPECT_NEAR(9.98275, lon0, 1e-12);
    EXPECT_NEAR(45.0091481939816, lat0, 1e-12);
    EXPECT_NEAR(4.3125e-5, (lon1 - lon0) / 1000, 1e-17);
    EXPECT_NEAR(3.0493979938669792e-5, (lat0 - lat1) / 1000, 1e-17);

    int x = 0, y = 0;
    p.geoToPixel(10.001, 45.001, &x, &y);
    EXPECT_EQ(423, x);
    EXPECT_EQ(267, y);
    double lon = 0, lat = 0;
    p.pixelToGeo(423, 267, &lon, &lat, true);
    EXPECT_NEAR(10.000991875, lon, 1e-9);
    EXPECT_NEAR(45.0010063, lat, 1e-7);

    p.setRotation(90);
    p.geoToPixel(10.001, 45.001, &x, &y);
    EXPECT_EQ(433, x);
    EXPECT_EQ(323, y);
    // A point right of the centre is drawn below it.
    p.geoToPixel(10.0 + 100 * 4.3125e-5, 45.0, &x, &y);
    EXPECT_NEAR(400, x, 1);
    EXPECT_NEAR(400, y, 1);
    // Back through the rotation lands within about a pixel.
    p.geoToPixel(10.0021, 44.9987, &x, &y);
    p.pixelToGeo(x, y, &lon, &lat, true);
    EXPECT_NEAR(10.0021, lon, 2 * 4.3125e-5);
    EXPECT_NEAR(44.9987, lat, 2 * 3.05e-5);
}

TEST(MapViewProj, ZoomClampRotationAndFit)
{
    CMapViewProj p;
    p.setView(0, 0, 51, 100, 100);
    EXPECT_EQ(50, p.m_nZoom);
    p.setView(0, 0, -1, 100, 100);
    EXPECT_EQ(0, p.m_nZoom);
    // On the equator both steps are equal.
    double l0 = 0, l1 = 0, la0 = 0, la1 = 0;
    p.pixelToGeo(0, 0, &l0, &la0, false);
    p.pixelToGeo(1, 1, &l1, &la1, false);
    EXPECT_DOUBLE_EQ(l1 - l0, la0 - la1);

    p.setRotation(-90);
    EXPECT_DOUBLE_EQ(270 * 3.141592653589793 / 180, p.getRotation());
    p.setRotation(720);
    EXPECT_DOUBLE_EQ(360 * 3.141592653589793 / 180, p.getRotation());
    p.setRotation(0);
    EXPECT_EQ(0, p.getRotation());

    struct Case
    {
        double minLon, maxLon, minLat, maxLat;
        int w, h, zoom;
    };
    const Case cases[] = {{9.99, 10.01, 44.995, 45.005, 800, 600, 31},
                          {0, 359, 0, 10, 800, 600, 3},
                          {0, 2, 0, 2, 1, 1, 0},
                          {10, 10, 45, 45, 1, 1, 50}};
    p.setRotation(45); // ignored by the fit
    for (const Case& c : cases)
        EXPECT_EQ(c.zoom, p.fitZoom(c.minLon, c.maxLon, c.minLat, c.maxLat, c.w, c.h))
            << c.minLon << " " << c.w;

    p.setView(10.0, 45.0, 30, 800, 600);
    zqGeoBox_C box;
    p.getViewBox(box);
    EXPECT_TRUE(box.containsLonLat(10.0, 45.0, false));
    EXPECT_FALSE(box.containsLonLat(10.1, 45.0, false));
}

TEST(MapZoomProj, ZoomClampFitAndDefaultView)
{
    // Nobody sets a view on the shared instance: its conversions stay finite.
    int x = -1, y = -1;
    CMapZoomProj::getInstance()->geoToPixel(10.0, 45.0, &x, &y);
    EXPECT_EQ(CMapZoomProj::getInstance(), CMapZoomProj::getInstance());
    EXPECT_GT(x, 128);
    EXPECT_LT(y, 128);

    CMapZoomProj p;
    p.setView(0, 0, 21, 100, 100);
    EXPECT_EQ(20, p.m_nZoom);
    p.setView(0, 0, -1, 100, 100);
    EXPECT_EQ(20, p.m_nZoom);
    p.setView(10.0, 0.0, 10, 800, 600);
    double lon0 = 0, lon1 = 0, lat = 0;
    p.pixelToGeo(0, 0, &lon0, &lat);
    p.pixelToGeo(1, 0, &lon1, &lat);
    EXPECT_NEAR(0.00138, lon1 - lon0, 1e-14);
    EXPECT_EQ(20, p.fitZoom(10, 10, 45, 45, 1, 1));
    EXPECT_EQ(0, p.fitZoom(0, 2, 0, 2, 1, 1));
}
