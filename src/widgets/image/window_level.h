#pragma once

#include <array>

/// The grey values that a slice shows from black to white: their width and their centre. A negative
/// window shows them from white to black.
struct GreyWindow {
  double window = 1;
  double level = 0.5;

  /// Shows all of a range of values.
  static GreyWindow covering(const double range[2]);

  /// After a drag, given in fractions of the view's size. A quarter of the view changes a value by
  /// its own magnitude. Neither becomes zero, where a drag could not move it again.
  [[nodiscard]] GreyWindow dragged(double windowDrag, double levelDrag) const;

  std::array<double, 2> range() const;
  bool operator==(const GreyWindow&) const = default;
};
