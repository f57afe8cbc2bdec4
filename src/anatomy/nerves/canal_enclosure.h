#pragma once

#include <vtkType.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "kernel/base/interval.h"

class vtkImageData;

/// How far about a voxel its neighbours must all be of a canal's grey for it to lie deep in the
/// canal, in mm: about half a narrow canal's radius.
inline constexpr double kDeepCore = 0.5;
/// The voxels, in mm, in which a trabecula is one voxel thick; in finer ones it spans two and more.
inline constexpr double kThinTrabecula = 0.25;

/// Whether bone closes a voxel of a canal's grey in: a canal's lumen is closed on both sides along
/// the lines across it by brighter bone within the widest canal's radius. The soft tissue out of a
/// foramen and round the jaw has the same grey, but lies between the bone and air, or runs on
/// beyond the widest canal: darker voxels and the image's edge close nothing.
///
/// Works on the image's signed 16-bit voxels, which must outlive it; remembers each voxel it has
/// judged, in a byte a voxel of memory that the system maps only where it is written. For one
/// thread.
class LumenEnclosure {
 public:
  /// `lumen` is the canal's grey; the image must hold signed 16-bit voxels.
  LumenEnclosure(vtkImageData& image, const Interval& lumen);

  /// Whether the voxel's grey lies within the lumen's.
  bool inLumen(vtkIdType voxel) const { return m_lumen.contains(m_voxels[voxel]); }
  /// Whether the voxel is of the lumen's grey and bone closes it in along most lines through it.
  bool encloses(vtkIdType voxel);

  /// Whether every voxel within `kDeepCore` of the voxel lies within the lumen's grey: in a canal,
  /// about its middle. Marrow of the lumen's grey seldom is, its trabeculae a fraction of a
  /// millimetre apart. Any voxel of the lumen's grey where the image's voxels are coarser than
  /// that.
  bool deepInLumen(vtkIdType voxel);

  const std::array<int, 3>& size() const { return m_size; }
  std::array<int, 3> indexOf(vtkIdType voxel) const {
    // A search's ids fit in 32 bits, whose divisions take a fraction of the time of 64-bit ones.
    if (m_voxelCount <= std::numeric_limits<std::uint32_t>::max()) {
      const auto id = static_cast<std::uint32_t>(voxel),
                 row = static_cast<std::uint32_t>(m_size[0]);
      const std::uint32_t slice = row * static_cast<std::uint32_t>(m_size[1]);
      return {static_cast<int>(id % row), static_cast<int>(id % slice / row),
              static_cast<int>(id / slice)};
    }
    const vtkIdType slice = static_cast<vtkIdType>(m_size[0]) * m_size[1];
    return {static_cast<int>(voxel % m_size[0]), static_cast<int>(voxel % slice / m_size[0]),
            static_cast<int>(voxel / slice)};
  }
  vtkIdType idOf(const std::array<int, 3>& at) const {
    return (static_cast<vtkIdType>(at[2]) * m_size[1] + at[1]) * m_size[0] + at[0];
  }
  bool inside(const std::array<int, 3>& at) const {
    for (int axis = 0; axis < 3; ++axis) {
      if (at[axis] < 0 || at[axis] >= m_size[axis]) return false;
    }
    return true;
  }

 private:
  /// Along the line of `kCanalLines` of that index, that way, from the voxel of that id and index
  /// over at most `steps` voxels.
  bool closedAlong(vtkIdType from, std::size_t line, int sense, int steps) const;
  /// How many steps from the voxel along the line, that way, lie within `kMaxCanalRadius` and the
  /// image.
  int stepsAlong(const std::array<int, 3>& from, std::size_t line, int sense) const;

  Interval m_lumen;
  /// Of a whole grey value: beyond the lumen's where above `m_brightest` or below `m_darkest`. A
  /// line's step asks for both.
  int m_darkest = 0, m_brightest = 0;
  int m_longestLine = 0;  ///< The most steps of any line.
  const short* m_voxels = nullptr;
  std::array<int, 3> m_size{};
  std::size_t m_voxelCount = 0;
  std::array<double, 3> m_spacing{};
  struct Release {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  /// Of each voxel, in its two lowest bits: 0 not yet judged, 1 open, 2 enclosed; in the next two,
  /// the same for whether it lies deep in the lumen.
  std::unique_ptr<std::uint8_t[], Release> m_judged;
  std::vector<std::array<int, 3>> m_core;  ///< The steps to the voxels within `kDeepCore`.
  std::vector<vtkIdType> m_coreStrides;    ///< The same as differences of ids.
  std::array<int, 3> m_coreReach{};        ///< How far they reach along each axis, in voxels.
  /// Of each of `kCanalLines`: how many steps along it lie within `kMaxCanalRadius`, and the
  /// difference of ids of one.
  std::array<int, 13> m_lineSteps{};
  std::array<vtkIdType, 13> m_lineStrides{};
  /// And of the voxels that a step along it passes between, in voxels of `kThinTrabecula` and
  /// coarser; none in finer ones.
  std::array<std::vector<vtkIdType>, 13> m_betweenStrides{};
  bool m_coarse = false;
};
