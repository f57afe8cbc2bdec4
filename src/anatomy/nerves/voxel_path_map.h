#pragma once

#include <vtkType.h>

#include <array>
#include <memory>
#include <vector>

#include "kernel/base/interval.h"
#include "kernel/mesh/search/a_star.h"

class LumenEnclosure;
class vtkImageData;

/// The voxels around one, `radius` steps in each direction, inside the image and without the voxel
/// itself: 26 for radius 1 in the middle, 7 in a corner. None for a voxel outside the image.
/// Returns their number.
int collectNeighbourVoxels(vtkIdType voxel, vtkImageData* image, std::vector<vtkIdType>& out,
                           int radius);

/// The volume as the canal search walks it. A step costs its length, and more the farther the grey
/// values of its voxels lie outside the band of the two end voxels; leaving the band costs twice
/// what coming back does. Voxels far outside the band are never entered. Kept to the canal's
/// lumen (`keepToEnclosedLumen`), a step into a voxel that does not lie deep in it
/// (`LumenEnclosure::deepInLumen`) costs three times its length.
///
/// Works on the image's signed 16-bit voxels, which must outlive it. For one thread.
class CMapVolumeAStar : public IMap {
 public:
  static constexpr int kUnreachable = 0x3FFFFFFF;

  /// `scale` is the length that counts as one unit of distance, usually half a voxel's diagonal;
  /// `range` the grey range whose width sets how wide the band is and how steep its walls are: the
  /// volume's significant grey range, or the canal search's scale of it and the jaw's together.
  CMapVolumeAStar(vtkImageData* image, double scale, vtkIdType start, vtkIdType goal,
                  const Interval& range);
  /// The same with the band about `endGreys` in place of the end voxels' own grey values: in a
  /// noisy image, their means with their neighbours'.
  CMapVolumeAStar(vtkImageData* image, double scale, vtkIdType start, vtkIdType goal,
                  const Interval& range, const std::array<double, 2>& endGreys);
  ~CMapVolumeAStar() override;

  /// Keeps the search to the canal: farther than `reach` from the end voxels, it enters no voxel
  /// of the `lumen`'s grey that bone does not close in, nor any darker one (`LumenEnclosure`).
  /// Out of a foramen the soft tissue about the jaw is of the canal's grey, and a search that
  /// turned away where the canal cannot be told from the marrow ran round the jaw through it.
  void keepToEnclosedLumen(const Interval& lumen, double reach);

  void getSuccessors(int node, std::vector<int>& successors) override;
  int getCost(int from, int to) override;
  /// The distance cost of the straight way.
  int getHeuristic(int from, int goal) override;
  /// Kept to the canal's lumen, whether the search may enter the voxel: judged when the search
  /// would expand it, which most voxels met never are.
  bool admits(int node) override;
  int getStepCost(int from, int to) const;
  /// The image's number of voxels.
  int nodeCount() const override;

  /// The band: the grey values of the end voxels, widened by a fiftieth of the range's width.
  const Interval& pixelRange() const { return m_band; }
  double stepFactor() const { return m_stepFactor; }
  double distanceFactor() const { return m_distanceFactor; }

 private:
  double greyValue(vtkIdType id) const;
  double distance(vtkIdType a, vtkIdType b) const;
  double squaredDistance(vtkIdType a, vtkIdType b) const;
  double outside(double value) const;
  /// The index of a voxel, from its id.
  std::array<vtkIdType, 3> indexOf(vtkIdType id) const;
  /// `std::pow(outside, 1.8)` of a voxel of that grey, or of twice its `outside` where `leaving`.
  double steepness(double value, double outside, bool leaving) const;

  vtkImageData* m_image;
  const short* m_voxels = nullptr;
  vtkIdType m_count = 0;
  vtkIdType m_size[3] = {1, 1, 1};
  double m_spacing[3] = {1, 1, 1};
  double m_distanceFactor;
  double m_stepFactor;
  Interval m_band;
  vtkIdType m_ends[2] = {-1, -1};
  std::array<vtkIdType, 3> m_endAt[2]{};
  std::unique_ptr<LumenEnclosure> m_enclosure;
  Interval m_lumen;
  double m_freeReach = 0;
  /// `steepness` of the grey values from `m_steepFrom` on, those of the voxels the search may
  /// enter: each step asks for two, and a power costs more than the rest of a step's cost.
  std::vector<std::array<double, 2>> m_steepness;
  int m_steepFrom = 0;
  /// The search enters a voxel whose grey lies above the one and below the other.
  int m_enterAbove = 0, m_enterBelow = 0;
  /// The differences of ids to the neighbours of a voxel away from the image's faces, in the order
  /// of `getSuccessors`.
  std::vector<vtkIdType> m_neighbourSteps;
};
