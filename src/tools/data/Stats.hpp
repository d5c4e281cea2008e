// Descriptive statistics of a list of numbers, sorted once when the value is made.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvant {

class Stats {
  public:
    explicit Stats(std::vector<double> values);

    const std::vector<double>& values() const { return values_; }
    std::size_t count() const { return values_.size(); }
    // Added in ascending order; 0 when empty.
    double sum() const;
    double mean() const;
    double median() const { return percentile(50); }
    double min() const { return values_.empty() ? 0 : values_.front(); }
    double max() const { return values_.empty() ? 0 : values_.back(); }
    // Linear interpolation between the two nearest ranks, p from 0 to 100; 0 when empty.
    double percentile(double p) const;
    // Sample variance (count − 1); 0 below two values.
    double variance() const;
    double populationVariance() const;
    // The values that occur most often, ascending, when some value occurs more than once.
    std::vector<double> mode() const;

  private:
    double squaredDeviations() const;
    std::vector<double> values_;
};

}  // namespace quorvant
