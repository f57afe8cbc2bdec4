#pragma once

#include <vector>

#include "kernel/base/vertex.h"

class GreyValues;

/// The grey values of a block about a candidate crest of a ridge, on a grid of the CT's step, no
/// finer than 0.2 mm: across the arch, along it, and out of the jaw from `below` under the crest
/// to `above` over it. Its layers are ellipses, as wide across and along as the extent says: so
/// far along only on the line through the crest.
class CrestBlock {
 public:
  struct Extent {
    double across = 0;  ///< Either side of the crest.
    double along = 0;   ///< Either side of the crest.
    double below = 0;
    double above = 0;
  };

  /// `outward` and `across` are unit vectors, perpendicular to each other; `across` may be zero,
  /// for a block along the line through the crest alone.
  CrestBlock(const GreyValues& grey, const Point3d& crest, const Vec3d& outward,
             const Vec3d& across, const Extent& extent);

  int size() const { return static_cast<int>(m_values.size()); }
  double value(int index) const { return m_values[static_cast<std::size_t>(index)]; }
  /// Of the sample, signed: above the crest where positive.
  double rise(int index) const;
  /// Whether the sample lies within its layer's ellipse.
  bool within(int index) const;
  /// Whether the sample lies in the plane across the arch through the crest.
  bool acrossTheCrest(int index) const { return index % m_perLayer / m_columns == m_rows / 2; }

  /// The samples at or above `level`, within the ellipses, joined to the crest: to one of those
  /// within `seedRadius` of the line through the crest out of the jaw and within `seedHeight` of
  /// the crest along it, by way of neighbours, with no more than `longestDark` mm of samples below
  /// the level in a row.
  std::vector<bool> joinedToCrest(double level, double seedRadius, double seedHeight,
                                  double longestDark) const;

 private:
  double offset(int steps, int count) const { return (steps - count / 2) * m_step; }

  double m_step;
  int m_columns, m_rows, m_layers, m_perLayer;  ///< Across, along and out of the jaw.
  double m_below;
  std::vector<double> m_values;  ///< Across fastest, then along, then out of the jaw.
};
