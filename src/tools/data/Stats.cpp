/*
 * Sorts the numbers once, in the constructor, and computes each statistic from that order on
 * request, caching nothing. Percentiles read positions in it and modes are runs of equal
 * neighbours, so both depend on the sort. The two variances share one sum of squared deviations
 * and differ only in the divisor.
 */
#include "tools/data/Stats.hpp"

#include <algorithm>
#include <cmath>

#include "core/tool/TextRunStop.hpp"

namespace quorvant {

Stats::Stats(std::vector<double> values) : values_(std::move(values)) {
    // NaN has no place in an order; it goes last so that sorting stays well defined. A stopped
    // run ends within a moment of millions of values.
    textrun::Pace pace(1 << 16);
    // The pace is captured by reference so that copies of the comparator made by the sort share
    // one counter.
    std::stable_sort(values_.begin(), values_.end(), [&pace](double a, double b) {
        pace.check();
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
}

double Stats::sum() const {
    double total = 0;
    for (double v : values_) total += v;
    return total;
}

double Stats::mean() const {
    return values_.empty() ? 0 : sum() / static_cast<double>(count());
}

double Stats::percentile(double p) const {
    if (values_.empty()) return 0;
    p = std::clamp(p, 0.0, 100.0);
    // The clamp keeps this rank within the indices. For 1, 2, 3, 4 and p = 50 it is 1.5, giving 2
    // + 0.5 * (3 - 2) = 2.5.
    const double r = static_cast<double>(count() - 1) * p / 100;
    const auto lo = static_cast<std::size_t>(std::floor(r));
    const auto hi = static_cast<std::size_t>(std::ceil(r));
    return values_[lo] + (r - static_cast<double>(lo)) * (values_[hi] - values_[lo]);
}

double Stats::squaredDeviations() const {
    const double m = mean();
    double total = 0;
    for (double v : values_) total += (v - m) * (v - m);
    return total;
}

double Stats::variance() const {
    return count() < 2 ? 0 : squaredDeviations() / static_cast<double>(count() - 1);
}

double Stats::populationVariance() const {
    return values_.empty() ? 0 : squaredDeviations() / static_cast<double>(count());
}

std::vector<double> Stats::mode() const {
    std::vector<double> modes;
    // Starting at one leaves out values that occur once: 1, 2, 2, 3, 3 gives 2 and 3.
    std::size_t best = 1;
    for (std::size_t i = 0; i < values_.size();) {
        std::size_t j = i + 1;
        while (j < values_.size() && values_[j] == values_[i]) ++j;
        const std::size_t run = j - i;
        if (run > best) {
            best = run;
            modes.assign(1, values_[i]);
        } else if (run == best && best > 1) {
            modes.push_back(values_[i]);
        }
        i = j;
    }
    return modes;
}

}  // namespace quorvant
