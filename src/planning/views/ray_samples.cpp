#include "planning/views/ray_samples.h"

#include <vtkCamera.h>
#include <vtkDataArray.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkGPUVolumeRayCastMapper.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPlane.h>
#include <vtkPlaneCollection.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkVolume.h>
#include <vtkVolumeCollection.h>
#include <vtkVolumeMapper.h>
#include <vtkVolumeProperty.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kGrid = RaySamples::kGrid;
constexpr int kOpacityBins = 1024;
/// A composite cast ends a ray once what it has passed is this opaque.
constexpr double kOpaque = 1.0 - 1.0 / 255.0;

using Point = std::array<double, 3>;

/// A ray's samples in the voxels' continuous indices: the first, the step between two, how many;
/// and the row of the grid that it was cast from.
struct Ray {
  Point first, step;
  int samples;
  int row;
};

using Rows = std::array<double, kGrid>;

/// The distance between a ray's samples that `mapper` casts with, in world units.
double sampleDistance(vtkVolumeMapper& mapper, vtkImageData& image) {
  double distance = 0;
  if (auto* smart = vtkSmartVolumeMapper::SafeDownCast(&mapper)) {
    distance = smart->GetSampleDistance();
  } else if (auto* card = vtkGPUVolumeRayCastMapper::SafeDownCast(&mapper)) {
    distance = card->GetSampleDistance();
  } else if (auto* software = vtkFixedPointVolumeRayCastMapper::SafeDownCast(&mapper)) {
    distance = software->GetSampleDistance();
  }
  if (distance > 0) return distance;
  // Left to the mapper, which takes about a voxel's.
  const double* spacing = image.GetSpacing();
  return std::max((spacing[0] + spacing[1] + spacing[2]) / 3, 1e-3);
}

/// Counts the samples of `rays` through `voxels`, of `components` values a voxel, into the `rows`
/// that they were cast from, each ray ended once its samples' opacity, by `opacity` over the grey
/// values from `low` on, `perBin` a bin, has made it all but opaque where `ends`.
template <class T>
void countSamples(const T* voxels, const int* dims, int components, const std::vector<Ray>& rays,
                  const std::vector<double>& opacity, double low, double perBin, bool ends,
                  Rows& rows) {
  const auto last = double(opacity.size() - 1);
  for (const Ray& ray : rays) {
    double& samples = rows[std::size_t(ray.row)];
    double seen = 0;
    Point at = ray.first;
    for (int sample = 0; sample < ray.samples; ++sample) {
      vtkIdType index = 0;
      for (int axis = 2; axis >= 0; --axis) {
        const auto nearest =
            std::clamp(vtkIdType(std::lround(at[axis])), vtkIdType(0), vtkIdType(dims[axis] - 1));
        index = index * dims[axis] + nearest;
      }
      for (int axis = 0; axis < 3; ++axis) at[axis] += ray.step[axis];
      ++samples;
      const double bin = std::clamp((double(voxels[index * components]) - low) / perBin, 0.0, last);
      const double alpha = opacity[std::size_t(bin)];
      if (alpha <= 0) continue;
      seen += (1 - seen) * alpha;
      if (ends && seen >= kOpaque) break;
    }
  }
}

/// Adds the samples of the rays of `renderer`'s camera through `volume` to their `rows`.
void samplesThrough(vtkRenderer& renderer, vtkVolume& volume, Rows& rows) {
  auto* mapper = vtkVolumeMapper::SafeDownCast(volume.GetMapper());
  vtkImageData* image = mapper ? vtkImageData::SafeDownCast(mapper->GetDataSetInput()) : nullptr;
  vtkDataArray* scalars =
      image && image->GetPointData() ? image->GetPointData()->GetScalars() : nullptr;
  vtkVolumeProperty* property = volume.GetProperty();
  const int* dims = image ? image->GetDimensions() : nullptr;
  if (!scalars || !property || !property->GetScalarOpacity() || dims[0] < 1 || dims[1] < 1 ||
      dims[2] < 1 || scalars->GetNumberOfTuples() < vtkIdType(dims[0]) * dims[1] * dims[2])
    return;

  // Each sample's opacity as the caster corrects it for the distance between samples.
  const double distance = sampleDistance(*mapper, *image);
  const double unit = property->GetScalarOpacityUnitDistance();
  const double exponent = unit > 0 ? distance / unit : 1.0;
  double range[2];
  scalars->GetRange(range, 0);
  const double perBin = std::max((range[1] - range[0]) / kOpacityBins, 1e-9);
  std::vector<double> opacity(kOpacityBins);
  vtkPiecewiseFunction& function = *property->GetScalarOpacity();
  for (int bin = 0; bin < kOpacityBins; ++bin) {
    const double alpha = std::clamp(function.GetValue(range[0] + (bin + 0.5) * perBin), 0.0, 1.0);
    opacity[std::size_t(bin)] = 1 - std::pow(1 - alpha, exponent);
  }

  vtkCamera& camera = *renderer.GetActiveCamera();
  vtkNew<vtkMatrix4x4> toWorld, toVolume;
  vtkMatrix4x4::Invert(
      camera.GetCompositeProjectionTransformMatrix(renderer.GetTiledAspectRatio(), -1, 1), toWorld);
  vtkMatrix4x4::Invert(volume.GetMatrix(), toVolume);
  const auto world = [&](double x, double y, double z) {
    double at[4] = {x, y, z, 1};
    toWorld->MultiplyPoint(at, at);
    return Point{at[0] / at[3], at[1] / at[3], at[2] / at[3]};
  };
  const auto index = [&](const Point& inWorld) {
    double at[4] = {inWorld[0], inWorld[1], inWorld[2], 1};
    toVolume->MultiplyPoint(at, at);
    Point in{at[0] / at[3], at[1] / at[3], at[2] / at[3]};
    Point ijk{};
    image->TransformPhysicalPointToContinuousIndex(in.data(), ijk.data());
    return ijk;
  };
  std::vector<vtkPlane*> planes;
  if (vtkPlaneCollection* clipping = mapper->GetClippingPlanes()) {
    for (int each = 0; each < clipping->GetNumberOfItems(); ++each)
      planes.push_back(clipping->GetItem(each));
  }

  std::vector<Ray> rays;
  for (int row = 0; row < kGrid; ++row) {
    for (int column = 0; column < kGrid; ++column) {
      const double x = -1 + (2 * column + 1) / double(kGrid);
      const double y = -1 + (2 * row + 1) / double(kGrid);
      // From the near plane to the far one, which the view fits about what it shows.
      Point from = world(x, y, -1), to = world(x, y, 1);
      const double length = std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
      if (!std::isfinite(length) || length <= 0) continue;
      double enters = 0, leaves = 1;
      // The part of the ray that the clipping planes keep, on the side their normals point to.
      for (vtkPlane* plane : planes) {
        const double start = plane->EvaluateFunction(from.data());
        const double change = plane->EvaluateFunction(to.data()) - start;
        if (change == 0) {
          if (start < 0) leaves = enters;
          continue;
        }
        const double crossing = -start / change;
        if (change > 0) {
          enters = std::max(enters, crossing);
        } else {
          leaves = std::min(leaves, crossing);
        }
      }
      // And inside the voxels' box.
      const Point begin = index(from), end = index(to);
      for (int axis = 0; axis < 3 && enters < leaves; ++axis) {
        const double along = end[axis] - begin[axis];
        if (along == 0) {
          if (begin[axis] < 0 || begin[axis] > dims[axis] - 1) leaves = enters;
          continue;
        }
        double a = -begin[axis] / along, b = (dims[axis] - 1 - begin[axis]) / along;
        if (a > b) std::swap(a, b);
        enters = std::max(enters, a);
        leaves = std::min(leaves, b);
      }
      if (leaves <= enters) continue;
      const double step = distance / length;
      Ray ray{};
      for (int axis = 0; axis < 3; ++axis) {
        const double along = end[axis] - begin[axis];
        ray.first[axis] = begin[axis] + enters * along;
        ray.step[axis] = step * along;
      }
      ray.samples = int(std::min((leaves - enters) / step + 1, 1e7));
      ray.row = row;
      rays.push_back(ray);
    }
  }
  const bool ends = mapper->GetBlendMode() == vtkVolumeMapper::COMPOSITE_BLEND;
  const int components = scalars->GetNumberOfComponents();
  switch (scalars->GetDataType()) {
    vtkTemplateMacro(countSamples(static_cast<const VTK_TT*>(scalars->GetVoidPointer(0)), dims,
                                  components, rays, opacity, range[0], perBin, ends, rows));
    default:
      // Grey values of a kind that no caster reads: each ray through the box, whole.
      for (const Ray& ray : rays) rows[std::size_t(ray.row)] += ray.samples;
  }
}

/// The latest change to anything that the count follows.
vtkMTimeType latestChange(vtkRenderer& renderer, vtkVolume& volume) {
  vtkMTimeType latest = std::max(renderer.GetActiveCamera()->GetMTime(), volume.GetMTime());
  if (vtkVolumeProperty* property = volume.GetProperty())
    latest = std::max(latest, property->GetMTime());
  if (vtkAbstractVolumeMapper* mapper = volume.GetMapper()) {
    latest = std::max(latest, mapper->GetMTime());
    if (vtkDataSet* input = mapper->GetDataSetInput()) latest = std::max(latest, input->GetMTime());
    if (vtkPlaneCollection* planes = mapper->GetClippingPlanes()) {
      latest = std::max(latest, planes->GetMTime());
      for (int each = 0; each < planes->GetNumberOfItems(); ++each)
        latest = std::max(latest, planes->GetItem(each)->GetMTime());
    }
  }
  return latest;
}

}  // namespace

double RaySamples::of(vtkRenderer& renderer) {
  State state;
  if (vtkRenderWindow* window = renderer.GetRenderWindow()) {
    state.size = {window->GetSize()[0], window->GetSize()[1]};
  }
  std::copy_n(renderer.GetViewport(), 4, state.viewport.begin());
  std::vector<vtkVolume*> shown;
  vtkVolumeCollection& volumes = *renderer.GetVolumes();
  vtkCollectionSimpleIterator at;
  volumes.InitTraversal(at);
  while (vtkVolume* volume = volumes.GetNextVolume(at)) {
    if (!volume->GetVisibility()) continue;
    shown.push_back(volume);
    state.changed = std::max(state.changed, latestChange(renderer, *volume));
  }
  state.volumes = int(shown.size());
  if (state == m_state && state.changed != 0) return m_samples;
  m_state = state;
  m_rows = {};
  if (renderer.GetRenderWindow()) {
    for (vtkVolume* volume : shown) samplesThrough(renderer, *volume, m_rows);
  }
  m_samples = 0;
  for (const double row : m_rows) m_samples += row;
  return m_samples;
}

double RaySamples::shareBelow(double row, int height) const {
  // Each row of the grid spreads its samples evenly over the window's rows that it stands for;
  // with none counted, each window row has its share.
  const double at = std::clamp(row / std::max(height, 1), 0.0, 1.0) * kGrid;
  if (m_samples <= 0) return at / kGrid;
  double below = 0;
  for (int each = 0; each < kGrid && each < at; ++each)
    below += m_rows[std::size_t(each)] * std::min(1.0, at - each);
  return below / m_samples;
}

double RaySamples::shareOfRows(int bottom, int top, int height) const {
  return std::max(0.0, shareBelow(top, height) - shareBelow(bottom, height));
}

int RaySamples::lowestRowWithin(int top, double share, int height) const {
  // The least row whose share below it leaves the band no more than `share`.
  const double least = shareBelow(top, height) - share;
  int low = 0, high = std::max(top, 0);
  while (low < high) {
    const int middle = (low + high) / 2;
    if (shareBelow(middle, height) >= least - 1e-12) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}
