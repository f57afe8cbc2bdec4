#pragma once

#include <vtkImageReslice.h>
#include <vtkNew.h>

#include <memory>
#include <optional>

#include "slicing/panorama_curve.h"

class vtkImageInterpolator;

/// 1 when an index matrix (row by row, from output to input voxel indices) puts every sample of an
/// output extent on whole input indices, so that nearest neighbour gives what linear and cubic
/// interpolation would; else 0. A row without a coefficient in its first three columns gives 0.
int nearestNeighborSuffices(const double matrix[16], const int extent[6]);

/// Cuts the picture of a slice view out of the volume: a plane, as `vtkImageReslice` does, or,
/// while it has a curve, the panorama.
///
/// The panorama fills the whole output extent: its columns cover the curve and its rows the height
/// range, each pixel sampled at its centre. Axes, origin and spacing then only place the picture.
class oxaImageReslice : public vtkImageReslice {
 public:
  /// Panorama slices are numbered from 0, outside the arch, to `kLastSlice`, inside.
  static constexpr int kSliceOnCurve = 400;
  static constexpr int kLastSlice = 800;

  static oxaImageReslice* New();
  vtkTypeMacro(oxaImageReslice, vtkImageReslice);

  /// Takes a copy of the curve. Null, or a curve without length, returns to planes.
  void setCurve(const ISliceCurve* curve);
  /// Null while planes are cut.
  const std::shared_ptr<const PanoramaCurve>& getCurve() const { return m_curve; }
  double getPanoramaLength() const { return m_curve ? m_curve->length() : 0; }
  void setPanoramaHeights(double lowest, double highest);

  /// How far the panorama lies from the curve, towards the tongue.
  double getSliceOffset() const { return m_sliceOffset; }
  /// The largest offset either way: further in, the surface would fold over itself.
  double getMaxOffset() const { return m_maxOffset; }
  void setSliceOffset(double offset);
  void setSliceIndex(int index);
  int getCurrentSliceIndex() const { return sliceIndexAt(m_sliceOffset); }
  /// The slice through a point of the volume; `kSliceOnCurve` without a curve.
  int getSliceIndexFromPoint(const Point3d& point) const;
  /// When the curve or the offset last changed.
  vtkMTimeType getSurfaceTime() const { return m_surfaceTime; }

  // The queries below have no answer without a curve.

  /// From the volume to panorama coordinates (see `PanoramaCurve`), and back.
  std::optional<Point3d> getCoordinates(const Point3d& point) const;
  std::optional<Point3d> getPanoramaPoint(const Point3d& coordinates) const;
  /// Panorama coordinates without the offset; none for a point at or beyond an end of the curve.
  std::optional<Point3d> projectToPanorama(const Point3d& point) const;
  /// Moves a point across the curve until it is as far from it as the slice, on its own side.
  std::optional<Point3d> projectToSliceSurface(const Point3d& point) const;
  std::optional<double> getCurveParameter(const Point3d& point) const;
  std::optional<PanoramaCurve::Frame> getCurveFrame(double t) const;
  std::optional<Vec3d> getCurveNormal(double t) const;
  /// The derivative of the curve that the current slice runs through.
  std::optional<Vec3d> getOffsetCurveDerivative(double t) const;

 protected:
  oxaImageReslice();
  ~oxaImageReslice() override;

  int RequestInformation(vtkInformation* request, vtkInformationVector** inputs,
                         vtkInformationVector* outputs) override;
  int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputs,
                          vtkInformationVector* outputs) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputs,
                  vtkInformationVector* outputs) override;
  void ThreadedRequestData(vtkInformation* request, vtkInformationVector** inputs,
                           vtkInformationVector* outputs, vtkImageData*** inData,
                           vtkImageData** outData, int extent[6], int piece) override;

 private:
  static constexpr double kOffsetLimit = 25;

  bool mayTakeNearestWrongly(vtkInformationVector* outputs) const;
  /// False, with nothing written, for a piece that VTK's paths are to cut.
  bool sampleAlongAxes(vtkImageData& volume, vtkImageData& picture, const int piece[6]);
  int sliceIndexAt(double offset) const;
  void surfaceChanged();
  template <class T>
  void samplePanorama(vtkImageData& volume, vtkImageData& picture, const int whole[6],
                      const int piece[6]);

  std::shared_ptr<const PanoramaCurve> m_curve;
  double m_heightMin = 0;
  double m_heightMax = 0;
  double m_maxOffset = kOffsetLimit;
  double m_sliceOffset = 0;
  vtkTimeStamp m_surfaceTime;
  /// Set while one update runs without the optimisation that would sample it wrongly.
  std::optional<int> m_optimizationAfterUpdate;
  // The base class drops its own to nearest neighbour whenever the axes happen to hit voxels.
  vtkNew<vtkImageInterpolator> m_panoramaInterpolator;
};
