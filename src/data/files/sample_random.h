#pragma once
// The random numbers of the sample-dataset generator: splitmix64 with our own uniform, normal
// and choice draws, so that every platform and standard library makes the same files.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quobel::data {

class SampleRandom {
  public:
    explicit SampleRandom(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform on [0, 1), 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // A whole number from low to high, both included.
    int64_t between(int64_t low, int64_t high) {
        return low + static_cast<int64_t>(uniform() * static_cast<double>(high - low + 1));
    }
    bool chance(double probability) { return uniform() < probability; }
    // Standard normal by Box and Muller (one value per call; the second is dropped).
    double normal() {
        const double u1 = 1.0 - uniform();  // (0, 1]
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }
    double normal(double mean, double sd) { return mean + sd * normal(); }
    // An index drawn with the given weights (which need not sum to 1).
    size_t choice(const std::vector<double>& weights) {
        double total = 0;
        for (double w : weights) total += w;
        double point = uniform() * total;
        for (size_t i = 0; i < weights.size(); ++i) {
            if (point < weights[i]) return i;
            point -= weights[i];
        }
        return weights.size() - 1;
    }

  private:
    uint64_t state_;
};

}  // namespace quobel::data
