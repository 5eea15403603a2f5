#pragma once
// Receiver position noise for the synthetic sessions: every sample is moved by its own random
// offset, drawn uniformly over a disc of the given radius and independent of every other sample
// (white noise). The radius bounds how far a logged position lies from the true one, so a crossing
// placed between two noisy samples is at most radius / speed from the true crossing time. Time,
// speed and heading stay exact, as a receiver reports them from its own clock and Doppler; the step
// distance is worked out again from the noisy positions, as the host does.

#include "SyntheticSession.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace synth
{
// The same seed gives the same noise on every platform: the doubles are made from the generator's
// bits directly rather than through a library distribution.
class NoiseSource
{
public:
    explicit NoiseSource(uint64_t seed) : m_gen(seed) {}
    double uniform() { return static_cast<double>(m_gen() >> 11) * (1.0 / 9007199254740992.0); }
    // East and north offsets (metres) uniform over a disc of the given radius.
    void disc(double radius, double& east, double& north)
    {
        const double r = radius * std::sqrt(uniform());
        const double a = 2.0 * kPi * uniform();
        east = r * std::cos(a);
        north = r * std::sin(a);
    }

private:
    std::mt19937_64 m_gen;
};

inline std::vector<GpsLogPoint_S> addPositionNoise(std::vector<GpsLogPoint_S> samples, double metres,
                                                   uint64_t seed)
{
    NoiseSource noise(seed);
    CGeoCalc geo;
    for (size_t k = 0; k < samples.size(); ++k)
    {
        GpsLogPoint_S& s = samples[k];
        double east = 0.0, north = 0.0;
        noise.disc(metres, east, north);
        const double latRad = s.lat * kPi / 180.0;
        s.lat += north / kEarthM * 180.0 / kPi;
        s.lon += east / (kEarthM * std::cos(latRad)) * 180.0 / kPi;
        s.dist = k == 0 ? 0.0 : geo.ecefDistance(samples[k - 1].lat, samples[k - 1].lon, s.lat, s.lon);
    }
    return samples;
}
} // namespace synth
