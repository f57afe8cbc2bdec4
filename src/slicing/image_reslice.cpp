/*
 * Cuts pictures out of a volume, either flat ones or, once a curve is set, a panorama along the
 * curve's surface. The setters only record values and mark the filter modified; the sampling
 * happens in the next pipeline update. Without a curve, each thread's piece goes to the fast axis
 * sampler if that accepts it, and otherwise to VTK. With a curve, the whole volume is requested,
 * `RequestData` prepares one interpolator for all threads, and `samplePanorama` reads through it.
 * Switching VTK's optimisation off for an update spans `RequestInformation` and `RequestData`,
 * which must restore it.
 */
#include "slicing/image_reslice.h"

#include <vtkImageData.h>
#include <vtkImageInterpolator.h>
#include <vtkImageStencilData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include "kernel/base/log.h"
#include "slicing/axis_sampling.h"

namespace {

using Pipeline = vtkStreamingDemandDrivenPipeline;

/// Cubic interpolation overshoots, so whole types are clamped; halves go up.
template <class T>
T toScalar(double value) {
  if constexpr (std::is_integral_v<T>) {
    using Limits = std::numeric_limits<T>;
    // The limits are tested before the cast, since converting a double that is out of range to a
    // whole type is undefined. For 64-bit types the maximum rounds up as a double, hence `>=`.
    if (value >= static_cast<double>(Limits::max())) return Limits::max();
    // Written as a negation so that NaN ends here too and becomes the lowest value.
    if (!(value > static_cast<double>(Limits::lowest()))) return Limits::lowest();
    // 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<T>(std::floor(value + 0.5));
  } else {
    return static_cast<T>(value);
  }
}

template <class T>
std::vector<T> newBackgroundPixel(const double color[4], int components) {
  // The colour has four entries; further components stay 0.
  std::vector<T> pixel(components);
  for (int i = 0; i < std::min(components, 4); ++i) pixel[i] = toScalar<T>(color[i]);
  return pixel;
}

/// Where the centre of a pixel lies between the picture's edges, from 0 to 1.
double pixelFraction(int index, const int range[2]) {
  // For a range of 0 to 9, index 0 gives 0.05 and index 9 gives 0.95: centres never reach the
  // edges themselves.
  return (index - range[0] + 0.5) / (range[1] - range[0] + 1);
}

Vec3d inVoxels(const Vec3d& vector, const double spacing[3]) {
  return {vector[0] / spacing[0], vector[1] / spacing[1], vector[2] / spacing[2]};
}

bool isWhole(double value) { return std::isfinite(value) && value - std::floor(value) == 0; }

/// The first of the first three columns whose coefficient in a row is not 0; 3 when there is none.
int firstColumnUsed(const double matrix[16], int row) {
  int column = 0;
  while (column < 3 && matrix[4 * row + column] == 0) ++column;
  return column;
}

}  // namespace

int nearestNeighborSuffices(const double matrix[16], const int extent[6]) {
  for (int row = 0; row < 3; ++row) {
    const int column = firstColumnUsed(matrix, row);
    // A row without a coefficient depends on no output index; it counts as not sufficient,
    // whatever its translation.
    if (column == 3) return 0;
    double coefficient = matrix[4 * row + column];
    double translation = matrix[4 * row + 3];
    // An axis of a single index adds a constant, so only the sum must be whole: coefficient 0.5 at
    // index 3 with translation 0.5 gives 2, which is a voxel, though neither number is whole.
    if (extent[2 * column] == extent[2 * column + 1]) {
      translation += coefficient * extent[2 * column];
      coefficient = 0;
    }
    if (!isWhole(coefficient) || !isWhole(translation)) return 0;
  }
  return 1;
}

vtkStandardNewMacro(oxaImageReslice);

// A plane along the volume's axes that `sampleAlongAxes` leaves to VTK takes its separable path.
// With the sliding window that keeps the sums along each input row for the output rows that
// follow, where it would sum them anew for each; the values are the same.
oxaImageReslice::oxaImageReslice() { GetInterpolator()->SlidingWindowOn(); }
oxaImageReslice::~oxaImageReslice() = default;

void oxaImageReslice::setCurve(const ISliceCurve* curve) {
  // The fit may yield no curve, so what follows tests `m_curve` and not only the argument.
  m_curve = curve ? PanoramaCurve::fit(*curve) : nullptr;
  surfaceChanged();
  if (!curve) return;

  const double kappaMax = m_curve ? m_curve->maxCurvature() : 0;
  // The offset may not exceed the radius of the tightest bend, beyond which a parallel curve folds
  // over itself: a curvature of 0.05 allows 20, if `kOffsetLimit` is no smaller. The inner maximum
  // applies that limit and keeps a straight curve from dividing by 0. From a curvature of 100 on,
  // the former bound stays.
  if (m_curve && kappaMax < 100) m_maxOffset = 1 / std::max(kappaMax, 1 / kOffsetLimit);
  // The offset set earlier may lie outside the new bound; setting it again clamps it.
  setSliceOffset(m_sliceOffset);
  logfile::diagnostics() << "kappaMax=" << kappaMax << " dMax=" << m_maxOffset << '\n';
}

void oxaImageReslice::setPanoramaHeights(double lowest, double highest) {
  // Unchanged heights must not mark the filter modified, or the picture would be computed again
  // for nothing. The surface time is left alone, as the heights only choose which part of the
  // surface is shown.
  if (lowest == m_heightMin && highest == m_heightMax) return;
  m_heightMin = lowest;
  m_heightMax = highest;
  Modified();
}

void oxaImageReslice::setSliceOffset(double offset) {
  offset = std::clamp(offset, -m_maxOffset, m_maxOffset);
  // Compared after clamping, so pushing on against the bound causes no new update.
  if (offset == m_sliceOffset) return;
  m_sliceOffset = offset;
  surfaceChanged();
}

void oxaImageReslice::surfaceChanged() {
  m_surfaceTime.Modified();
  Modified();
}

void oxaImageReslice::setSliceIndex(int index) {
  // Index 0 is the lowest offset, `kSliceOnCurve` is offset 0 and twice that index is the highest.
  // `sliceIndexAt` inverts this, rounding to the nearest index.
  setSliceOffset((static_cast<double>(index) - kSliceOnCurve) / kSliceOnCurve * m_maxOffset);
}

int oxaImageReslice::sliceIndexAt(double offset) const {
  const double fraction = std::clamp(offset / m_maxOffset, -1.0, 1.0);
  return kSliceOnCurve + static_cast<int>(std::lround(fraction * kSliceOnCurve));
}

int oxaImageReslice::getSliceIndexFromPoint(const Point3d& point) const {
  return m_curve ? sliceIndexAt(m_curve->toPanorama(point).y()) : kSliceOnCurve;
}

std::optional<Point3d> oxaImageReslice::getCoordinates(const Point3d& point) const {
  if (!m_curve) return std::nullopt;
  // The coordinates are the distance along the curve, the offset from it and the height, in that
  // order.
  return m_curve->toPanorama(point);
}

std::optional<Point3d> oxaImageReslice::getPanoramaPoint(const Point3d& coordinates) const {
  if (!m_curve) return std::nullopt;
  return m_curve->toVolume(coordinates);
}

std::optional<Point3d> oxaImageReslice::projectToPanorama(const Point3d& point) const {
  const std::optional<double> t = getCurveParameter(point);
  // A point past either end of the curve has its closest point at that end, so parameters this
  // near to 0 or 1 count as not on the panorama.
  if (!t || *t < 0.001 || *t > 0.999) return std::nullopt;
  return Point3d(*t * m_curve->length(), 0, m_curve->heightOf(point));
}

std::optional<Point3d> oxaImageReslice::projectToSliceSurface(const Point3d& point) const {
  if (!m_curve) return std::nullopt;
  Point3d coordinates = m_curve->toPanorama(point);
  // Only the size of the slice offset is taken, the side being the point's own: with an offset of
  // -3, a point at 7 lands at 3.
  coordinates[1] = std::copysign(m_sliceOffset, coordinates[1]);
  return m_curve->toVolume(coordinates);
}

std::optional<double> oxaImageReslice::getCurveParameter(const Point3d& point) const {
  if (!m_curve) return std::nullopt;
  return m_curve->closestParameter(point);
}

std::optional<PanoramaCurve::Frame> oxaImageReslice::getCurveFrame(double t) const {
  if (!m_curve) return std::nullopt;
  return m_curve->frameAt(t);
}

std::optional<Vec3d> oxaImageReslice::getCurveNormal(double t) const {
  if (!m_curve) return std::nullopt;
  return m_curve->frameAt(t).normal;
}

std::optional<Vec3d> oxaImageReslice::getOffsetCurveDerivative(double t) const {
  if (!m_curve) return std::nullopt;
  constexpr double kStep = 0.001;
  const auto offsetPoint = [this](double at) {
    return m_curve->toVolume({at * m_curve->length(), m_sliceOffset, 0});
  };
  // The difference is taken backwards from `t`. Near the start the interval is moved to 0 to
  // 0.001, so that it does not begin before the curve.
  const double end = std::max(t, kStep);
  return (offsetPoint(end) - offsetPoint(end - kStep)) / kStep;
}

int oxaImageReslice::RequestInformation(vtkInformation* request, vtkInformationVector** inputs,
                                        vtkInformationVector* outputs) {
  // An update that ended before `RequestData` left the optimisation switched off; it is put back
  // before anything reads it.
  if (m_optimizationAfterUpdate)
    Optimization = *std::exchange(m_optimizationAfterUpdate, std::nullopt);
  int result = Superclass::RequestInformation(request, inputs, outputs);
  // The superclass must have run first, because the check reads the index matrix and the output's
  // whole extent. If it finds the case, a second run prepares the update without optimisation. The
  // member is assigned directly, as its setter would mark the filter modified in the middle of an
  // update.
  if (!m_curve && mayTakeNearestWrongly(outputs)) {
    m_optimizationAfterUpdate = std::exchange(Optimization, 0);
    result = Superclass::RequestInformation(request, inputs, outputs);
  }
  return result;
}

int oxaImageReslice::RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputs,
                                         vtkInformationVector* outputs) {
  const int result = Superclass::RequestUpdateExtent(request, inputs, outputs);
  if (m_curve) {
    vtkInformation* volume = inputs[0]->GetInformationObject(0);
    // The superclass works out its extent for a flat cut, whereas the curved surface may need
    // voxels from anywhere in the volume.
    volume->Set(Pipeline::UPDATE_EXTENT(), volume->Get(Pipeline::WHOLE_EXTENT()), 6);
  }
  return result;
}

// VTK's filter samples by nearest neighbour when it finds every sample on a whole index. For an
// output axis of a single index it adds that index along the wrong axis, so a picture that does not
// start at index 0 can come out half a voxel off. Without its optimisation it interpolates as
// asked.
bool oxaImageReslice::mayTakeNearestWrongly(vtkInformationVector* outputs) const {
  if (!Optimization || InterpolationMode == VTK_RESLICE_NEAREST || !IndexMatrix) return false;
  double matrix[16];
  vtkMatrix4x4::DeepCopy(matrix, IndexMatrix);
  int extent[6];
  outputs->GetInformationObject(0)->Get(Pipeline::WHOLE_EXTENT(), extent);
  if (nearestNeighborSuffices(matrix, extent)) return false;
  for (int row = 0; row < 3; ++row) {
    const int column = firstColumnUsed(matrix, row);
    // The mix-up needs a row that follows another output axis of a single index. If both axes
    // start at the same index, the sum comes out the same and nothing has to be avoided.
    if (column < 3 && column != row && extent[2 * column] == extent[2 * column + 1] &&
        extent[2 * row] != extent[2 * column]) {
      return true;
    }
  }
  return false;
}

int oxaImageReslice::RequestData(vtkInformation* request, vtkInformationVector** inputs,
                                 vtkInformationVector* outputs) {
  if (m_optimizationAfterUpdate) {
    const int result = Superclass::RequestData(request, inputs, outputs);
    // Restored only after the superclass has sampled, since its threads still read the setting.
    Optimization = *std::exchange(m_optimizationAfterUpdate, std::nullopt);
    return result;
  }
  if (!m_curve) return Superclass::RequestData(request, inputs, outputs);

  // Set up here, before the superclass starts the threads that share the interpolator, and
  // released once they are done. `Initialize` comes after the settings, so that it takes them in.
  m_panoramaInterpolator->SetInterpolationMode(InterpolationMode);
  m_panoramaInterpolator->SetBorderMode(GetInterpolator()->GetBorderMode());
  m_panoramaInterpolator->SetTolerance(GetInterpolator()->GetTolerance());
  m_panoramaInterpolator->Initialize(vtkImageData::GetData(inputs[0]));
  const int result = Superclass::RequestData(request, inputs, outputs);
  m_panoramaInterpolator->ReleaseData();
  return result;
}

void oxaImageReslice::ThreadedRequestData(vtkInformation* request, vtkInformationVector** inputs,
                                          vtkInformationVector* outputs, vtkImageData*** inData,
                                          vtkImageData** outData, int extent[6], int piece) {
  if (!m_curve) {
    if (!sampleAlongAxes(*inData[0][0], *outData[0], extent)) {
      Superclass::ThreadedRequestData(request, inputs, outputs, inData, outData, extent, piece);
    }
    return;
  }
  if (inData[0][0]->GetNumberOfPoints() == 0) return;
  // Pixel fractions refer to the whole picture, not to the thread's piece, so that neighbouring
  // pieces join up.
  const int* whole = outputs->GetInformationObject(0)->Get(Pipeline::WHOLE_EXTENT());
  switch (outData[0]->GetScalarType()) {
    vtkTemplateMacro(samplePanorama<VTK_TT>(*inData[0][0], *outData[0], whole, extent));
  }
}

// The planes of the views, as VTK's separable path samples them, value for value, in a fraction
// of its time: a CT's planes along its axes are what a scroll through the slices cuts.
bool oxaImageReslice::sampleAlongAxes(vtkImageData& volume, vtkImageData& picture,
                                      const int piece[6]) {
  // Each of these settings would change the samples in a way that the axis sampler does not
  // compute, so any departure leaves the piece to VTK.
  const bool plain = Optimization && !ResliceTransform && !GetStencil() && !Wrap && !Mirror &&
                     Border && HitInputExtent && !HasConvertScalars && SlabNumberOfSlices == 1 &&
                     ScalarShift == 0 && ScalarScale == 1 && !GenerateStencilOutput;
  const bool interpolated =
      InterpolationMode == VTK_RESLICE_LINEAR || InterpolationMode == VTK_RESLICE_CUBIC;
  if (!plain || !interpolated || !IndexMatrix || volume.GetScalarType() != VTK_SHORT ||
      picture.GetScalarType() != VTK_SHORT || volume.GetNumberOfScalarComponents() != 1 ||
      picture.GetNumberOfScalarComponents() != 1 || volume.GetNumberOfPoints() == 0) {
    return false;
  }
  double matrix[16];
  vtkMatrix4x4::DeepCopy(matrix, IndexMatrix);
  // Where every sample falls on a voxel there is nothing to interpolate, and VTK's own path is
  // kept.
  if (!samplesAlongAxes(matrix, piece) || nearestNeighborSuffices(matrix, piece)) return false;

  AxisSampling sampling;
  sampling.indexMatrix = matrix;
  std::copy_n(piece, 6, sampling.piece.begin());
  std::copy_n(volume.GetExtent(), 6, sampling.volumeExtent.begin());
  // Points at the extent's lower corner, from which the sampler counts its offsets.
  sampling.volume = static_cast<const std::int16_t*>(volume.GetScalarPointer());
  const vtkIdType* steps = volume.GetIncrements();
  std::copy_n(steps, 3, sampling.volumeSteps.begin());
  sampling.cubic = InterpolationMode == VTK_RESLICE_CUBIC;
  sampling.border = BorderThickness;
  sampling.background = toScalar<std::int16_t>(BackgroundColor[0]);
  const auto out =
      static_cast<std::int16_t*>(picture.GetScalarPointerForExtent(const_cast<int*>(piece)));
  ::sampleAlongAxes(sampling, out, picture.GetIncrements()[1]);
  return true;
}

template <class T>
void oxaImageReslice::samplePanorama(vtkImageData& volume, vtkImageData& picture,
                                     const int whole[6], const int piece[6]) {
  const Point3d origin(volume.GetOrigin());
  const Vec3d up = inVoxels(m_curve->up(), volume.GetSpacing());
  // The up direction is the same for every column, so each column's point at height 0 is computed
  // once and the rows only add their rise.
  std::vector<Point3d> feet;
  for (int x = piece[0]; x <= piece[1]; ++x) {
    const double along = pixelFraction(x, whole) * m_curve->length();
    const Point3d foot = m_curve->toVolume({along, m_sliceOffset, 0});
    feet.push_back(inVoxels(foot - origin, volume.GetSpacing()));
  }

  const int components = picture.GetNumberOfScalarComponents();
  const std::vector<T> background = newBackgroundPixel<T>(BackgroundColor, components);
  std::vector<double> sample(components);
  vtkImageStencilData* stencil = GetStencil();
  for (int z = piece[4]; z <= piece[5]; ++z) {
    for (int y = piece[2]; y <= piece[3] && !AbortExecute; ++y) {
      // With heights from 0 to 40 over 80 rows, the first row lies at 0.25.
      const Vec3d rise = std::lerp(m_heightMin, m_heightMax, pixelFraction(y, whole + 2)) * up;
      // Fetched anew for each row, because the picture may be wider than this thread's piece.
      T* out = static_cast<T*>(picture.GetScalarPointer(piece[0], y, z));
      for (int x = piece[0]; x <= piece[1]; ++x) {
        const Point3d index = feet[x - piece[0]] + rise;
        // The bounds are checked before interpolating, and a pixel outside the volume or the
        // stencil takes the background. Both branches must advance `out` by the same number of
        // components, or the rest of the row would shift.
        if (m_panoramaInterpolator->CheckBoundsIJK(index.data()) &&
            (!stencil || stencil->IsInside(x, y, z))) {
          m_panoramaInterpolator->InterpolateIJK(index.data(), sample.data());
          out = std::ranges::transform(sample, out, toScalar<T>).out;
        } else {
          out = std::ranges::copy(background, out).out;
        }
      }
    }
  }
}
