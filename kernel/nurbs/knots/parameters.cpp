/*
 * Tests, sorts, clips, mirrors and refines parameter values of an interval. Clipping puts both
 * ends of the range in first and leaves the order and the exact repeats to sortedDistinct.
 */
#include "kernel/nurbs/knots/parameters.h"

#include <algorithm>

#include "kernel/base/sorting.h"

bool isInRange(double x, const Interval& range) {
  if (range.end - range.start < 2.2e-15) return std::abs(x - range.start) < 1.1e-15;
  return x >= range.start && x <= range.end;
}

// A tolerance of 0 still allows for rounding, because isInRange treats an interval of no length as
// a single value.
bool rangesMatch(const Interval& a, const Interval& b, double tolerance) {
  return isInRange(b.start, Interval(a.start - tolerance, a.start + tolerance)) &&
         isInRange(b.end, Interval(a.end - tolerance, a.end + tolerance));
}

Vector sortedDistinct(std::vector<double> values) {
  sortUnique(values);
  return Vector(values);
}

Vector withinRange(const Vector& values, const Interval& range) {
  std::vector<double> inside{range.start, range.end};
  for (const double value : values) {
    // A value that is an end but for rounding would leave a step of no length.
    const double margin = 1e-13 * range.length();
    if (value > range.start + margin && value < range.end - margin) inside.push_back(value);
  }
  return sortedDistinct(std::move(inside));
}

Vector mirrorInRange(Vector values, const Interval& range) {
  for (double& value : values) value = mirrorInRange(value, range);
  // Mirroring turns the order round, so it is turned back: 0, 1, 4 in [0, 4] gives 4, 3, 0 and
  // then 0, 3, 4.
  std::ranges::reverse(values);
  return values;
}

int refineParamList(MK::List<double>& params, int count) {
  const int before = static_cast<int>(params.size());
  if (count < 1 || before < 2) return 0;
  const Vector refined = refineVector(Vector(params), count);
  params.assign(refined.begin(), refined.end());
  return refined.size() - before;
}
