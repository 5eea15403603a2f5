#pragma once
// Synthetic circuit sessions for the lap engine tests and benchmark: a rounded-rectangle track
// driven under piecewise constant acceleration and sampled at a fixed rate. The motion is known in
// closed form, so the exact time at which the vehicle passes any point of the track is known too.

#include "Beacon.h"
#include "GeoCalc.h"
#include "LapRecords.h"
#include "WayPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace synth
{
const double kEarthM = 6371000.0;
const double kPi = 3.141592653589793;

// A clockwise rounded rectangle: north straight from the origin, then east, south and west
// straights joined by quarter circles. Arc length 0 is the start of the north straight.
class Track
{
public:
    Track(double lx, double ly, double radius, double lat0 = 48.0, double lon0 = 11.0)
        : m_lat0(lat0), m_lon0(lon0)
    {
        const double quarter = kPi * radius / 2.0;
        const double straights[4] = {ly, lx, ly, lx};
        double e = 0.0, n = 0.0, h = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            m_segs.push_back({e, n, h, straights[k], 0.0});
            e += straights[k] * std::sin(h * kPi / 180.0);
            n += straights[k] * std::cos(h * kPi / 180.0);
            m_segs.push_back({e, n, h, quarter, radius});
            const double c = (h + 90.0) * kPi / 180.0;
            const double ce = e + radius * std::sin(c), cn = n + radius * std::cos(c);
            h += 90.0;
            e = ce - radius * std::sin((h + 90.0) * kPi / 180.0);
            n = cn - radius * std::cos((h + 90.0) * kPi / 180.0);
        }
        m_length = 0.0;
        for (const Seg& s : m_segs)
        {
            m_length += s.len;
        }
    }

    double length() const { return m_length; }
    // Arc length where each straight begins (north, east, south, west).
    double straightStart(int k) const
    {
        double s = 0.0;
        for (int i = 0; i < 2 * k; ++i)
        {
            s += m_segs[i].len;
        }
        return s;
    }

    // Position (degrees) and compass heading of the path at arc length s (any lap).
    void pose(double s, double& lat, double& lon, double& heading) const
    {
        s = std::fmod(s, m_length);
        if (s < 0)
        {
            s += m_length;
        }
        for (const Seg& g : m_segs)
        {
            if (s <= g.len || &g == &m_segs.back())
            {
                double e, n;
                if (g.radius == 0.0)
                {
                    heading = g.h0;
                    e = g.e0 + s * std::sin(g.h0 * kPi / 180.0);
                    n = g.n0 + s * std::cos(g.h0 * kPi / 180.0);
                }
                else
                {
                    const double c = (g.h0 + 90.0) * kPi / 180.0;
                    const double ce = g.e0 + g.radius * std::sin(c), cn = g.n0 + g.radius * std::cos(c);
                    heading = g.h0 + s / g.radius * 180.0 / kPi;
                    e = ce - g.radius * std::sin((heading + 90.0) * kPi / 180.0);
                    n = cn - g.radius * std::cos((heading + 90.0) * kPi / 180.0);
                }
                heading = std::fmod(heading, 360.0);
                lat = m_lat0 + n / kEarthM * 180.0 / kPi;
                lon = m_lon0 + e / (kEarthM * std::cos(m_lat0 * kPi / 180.0)) * 180.0 / kPi;
                return;
            }
            s -= g.len;
        }
    }

    // A gate across the track at arc length s, pointing the way the track runs.
    Beacon_S gate(int type, double s, int width = 30) const
    {
        Beacon_S b{};
        b.type = type;
        std::snprintf(b.name, sizeof b.name, "G%.0f", s);
        pose(s, b.lat, b.lon, b.heading);
        b.width = width;
        return b;
    }

private:
    struct Seg
    {
        double e0, n0, h0, len, radius; // radius 0 = straight
    };
    std::vector<Seg> m_segs;
    double m_lat0, m_lon0, m_length;
};

// Arc length along the track as a function of time: phases of constant acceleration.
class Motion
{
public:
    Motion(double x0, double v0) : m_x(x0), m_v(v0), m_t(0.0) {}

    Motion& hold(double duration) { return phase(0.0, duration); }
    Motion& accel(double a, double duration) { return phase(a, duration); }
    Motion& holdOver(double distance) { return phase(0.0, distance / m_v); }
    // Accelerate (or brake) over a distance.
    Motion& accelOver(double a, double distance)
    {
        const double v1 = std::sqrt(m_v * m_v + 2.0 * a * distance);
        return phase(a, (v1 - m_v) / a);
    }
    // An instant change of velocity (a reversal, a new pace).
    Motion& setSpeed(double v)
    {
        m_v = v;
        return *this;
    }

    double end() const { return m_t; }
    // Where the vehicle is at the end of the phases so far.
    double position() const { return m_x; }
    double x(double t) const
    {
        const Phase& p = find(t);
        const double tau = t - p.t0;
        return p.x0 + p.v0 * tau + 0.5 * p.a * tau * tau;
    }
    double v(double t) const
    {
        const Phase& p = find(t);
        return p.v0 + p.a * (t - p.t0);
    }
    double a(double t) const { return find(t).a; }

    // First time the (forward-moving) vehicle reaches arc length X; -1 if it never does.
    double timeAt(double X) const
    {
        for (const Phase& p : m_phases)
        {
            const long double d = static_cast<long double>(X) - p.x0;
            const long double v1 = p.v0 + static_cast<long double>(p.a) * p.dur;
            const long double x1 = p.x0 + (p.v0 + v1) / 2.0L * p.dur;
            if (d < 0 || X > x1 || p.v0 < 0)
            {
                continue;
            }
            const long double root = std::sqrt(static_cast<long double>(p.v0) * p.v0 + 2.0L * p.a * d);
            return static_cast<double>(p.t0 + 2.0L * d / (p.v0 + root));
        }
        return -1.0;
    }

    // Every time the vehicle passes arc length X moving forward, in order (a vehicle that rolls
    // back and forth passes the same place several times).
    std::vector<double> forwardCrossings(double X) const
    {
        std::vector<double> out;
        for (const Phase& p : m_phases)
        {
            const double d = X - p.x0;
            double roots[2];
            int n = 0;
            if (p.a == 0.0)
            {
                if (p.v0 > 0.0)
                {
                    roots[n++] = d / p.v0;
                }
            }
            else
            {
                const double disc = p.v0 * p.v0 + 2.0 * p.a * d;
                if (disc >= 0.0)
                {
                    const double r = std::sqrt(disc);
                    roots[n++] = (-p.v0 - r) / p.a;
                    roots[n++] = (-p.v0 + r) / p.a;
                }
            }
            std::sort(roots, roots + n);
            for (int i = 0; i < n; ++i)
            {
                if (roots[i] >= 0.0 && roots[i] < p.dur && p.v0 + p.a * roots[i] > 0.0)
                {
                    out.push_back(p.t0 + roots[i]);
                }
            }
        }
        return out;
    }

private:
    struct Phase
    {
        double t0, x0, v0, a, dur;
    };
    Motion& phase(double a, double duration)
    {
        m_phases.push_back({m_t, m_x, m_v, a, duration});
        m_x += m_v * duration + 0.5 * a * duration * duration;
        m_v += a * duration;
        m_t += duration;
        return *this;
    }
    const Phase& find(double t) const
    {
        for (const Phase& p : m_phases)
        {
            if (t < p.t0 + p.dur)
            {
                return p;
            }
        }
        return m_phases.back();
    }
    std::vector<Phase> m_phases;
    double m_x, m_v, m_t;
};

// Session clock of sample k of a session that starts at t0: whole UTC seconds plus
// milliseconds, as the host builds it.
const int64_t kT0 = 1700000000;
inline double sampleTime(int64_t k, int rate, int64_t t0 = kT0)
{
    const int64_t ms = k * 1000 / rate;
    return static_cast<double>(t0 + ms / 1000) + static_cast<double>(ms % 1000) / 1000.0;
}

// Samples from time 0 of the motion (UTC second t0) to its end at the given rate; indexes
// start at 1.
inline std::vector<GpsLogPoint_S> sampleSession(const Track& track, const Motion& motion, int rate,
                                                int64_t t0 = kT0)
{
    std::vector<GpsLogPoint_S> out;
    const int64_t count = static_cast<int64_t>(std::floor(motion.end() * rate)) + 1;
    out.reserve(static_cast<size_t>(count));
    CGeoCalc geo;
    for (int64_t k = 0; k < count; ++k)
    {
        const double t = static_cast<double>(k) / rate;
        GpsLogPoint_S s{};
        s.index = k + 1;
        double heading = 0.0;
        track.pose(motion.x(t), s.lat, s.lon, heading);
        const double v = motion.v(t);
        s.heading = v < 0 ? std::fmod(heading + 180.0, 360.0) : heading;
        s.speed = std::fabs(v) * 3.6;
        s.time = sampleTime(k, rate, t0);
        s.gx = motion.a(t) / 9.80665;
        s.gz = 1.0;
        s.dist = out.empty() ? 0.0 : geo.ecefDistance(out.back().lat, out.back().lon, s.lat, s.lon);
        out.push_back(s);
    }
    return out;
}

// A sample as a stored way point of a lap timer's log (G values left out).
inline WayPoint_S wayPointOf(const GpsLogPoint_S& s)
{
    WayPoint_S w{};
    w.id = static_cast<int>(s.index);
    w.rcr[0] = 'T';
    w.time = static_cast<int>(std::floor(s.time));
    w.ms = static_cast<int>(std::lround((s.time - std::floor(s.time)) * 1000));
    w.lat = s.lat;
    w.lon = s.lon;
    w.heading = s.heading;
    w.speed = s.speed;
    return w;
}
} // namespace synth
