#pragma once

#include <functional>
#include <limits>
#include <optional>

/// One trial of a line search: the step, the value there and, once known, the slope.
struct LineSearchValues {
  double alpha = 0;
  double value = 0;
  std::optional<double> slope{};
};

/// A function along the ray x + alpha d.
struct SearchLine {
  std::function<double(double alpha)> valueAt;
  std::function<double(double alpha)> slopeAt;
  double startValue = 0;
  double startSlope = -1;    ///< Negative.
  double squaredLength = 1;  ///< d · d.
  /// No trial goes further.
  double maxStep = std::numeric_limits<double>::infinity();

  /// The share of the decrease that the start's slope promised: ½ at the minimum of a parabola.
  /// Minus infinity for a value that is not finite.
  double ratio(const LineSearchValues& trial) const;
};

struct GoldsteinBand {
  double sigma1 = 0.25;
  double sigma2 = 0.75;
  /// Its square is the least relative decrease and the shortest step that count.
  double epsilon = 1e-8;
};

/// A step whose ratio lies in the band, or `maxStep` when the line still falls there. Nothing when
/// there is no usable decrease or the step runs away. Uses values only.
std::optional<LineSearchValues> goldsteinLineSearch(const SearchLine& line, double firstStep,
                                                    const GoldsteinBand& band = {});

/// A step that meets the strong Wolfe conditions or reaches `lowestValue`, else the best one found.
/// Nothing when there is no decrease.
std::optional<LineSearchValues> wolfeLineSearch(const SearchLine& line, double firstStep,
                                                double lowestValue);

/// The step between `from` and `to` at which the cubic through two trials is lowest; the parabola,
/// when `second` has no slope. `first` must have one.
double lineSearchInterpolate(const LineSearchValues& first, const LineSearchValues& second,
                             double from, double to);
