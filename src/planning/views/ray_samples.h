#pragma once

#include <vtkType.h>

#include <array>

class vtkRenderer;

/// How many samples the rays of a cast in full of the volumes that `renderer` shows take, counted
/// on a grid of rays across the view, each followed as the ray caster follows it: from the near
/// plane on, through the volume's box and its clipping planes, a sample at each of the mapper's
/// sample distances, until what lies in front has become all but opaque. What a cast costs follows
/// it: a zoom into the jaw casts more rays through the CT, and each that meets the bone ends there.
/// 0 where no ray meets a shown volume.
class RaySamples {
 public:
  /// The count for the view as it stands, counted again only where the camera, the window's size,
  /// the volumes, their mappers, properties or voxels have changed since.
  double of(vtkRenderer& renderer);
  /// The share of the last count that the rays of the window's rows from `bottom` up to `top` took,
  /// of `height` rows counted from the bottom; the share of the rows where the count found none.
  double shareOfRows(int bottom, int top, int height) const;
  /// The lowest row from which the rows up to `top` took at most `share` of the last count: a band
  /// of empty rows below them is taken into it.
  int lowestRowWithin(int top, double share, int height) const;

  /// The rays counted across the view, this many a side.
  static constexpr int kGrid = 32;

 private:
  /// The share of the last count below `row`, from 0 at the bottom row to 1 at the top.
  double shareBelow(double row, int height) const;

  /// What the count was taken for: the latest change to any of those, the window's size and the
  /// view's place in it.
  struct State {
    vtkMTimeType changed = 0;
    std::array<int, 2> size{};
    std::array<double, 4> viewport{};
    int volumes = 0;
    bool operator==(const State&) const = default;
  };
  State m_state;
  double m_samples = 0;
  /// Of the count, what each row of the grid of rays took, from the bottom up.
  std::array<double, kGrid> m_rows{};
};
