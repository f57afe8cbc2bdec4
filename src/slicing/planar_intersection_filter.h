#pragma once

#include <vtkPolyDataAlgorithm.h>
#include <vtkSmartPointer.h>

#include <array>
#include <memory>
#include <vector>

#include "kernel/base/vertex.h"

class PanoramaCurve;
class oxaImageReslice;
class vtkPlaneSource;
class vtkTransform;

/// The contour in which the slice of a view cuts a mesh, as independent line segments.
///
/// Input 0 is the mesh, of triangles or convex polygons; output 0 passes it on. In the panorama the
/// contour comes in panorama coordinates. Integer cell scalars go with their segments, limited to
/// 0..9. Scrolling does not touch the mesh's points again.
class oxaPlanarIntersectionFilter : public vtkPolyDataAlgorithm {
 public:
  static constexpr int kContourPort = 2;

  static oxaPlanarIntersectionFilter* New();
  vtkTypeMacro(oxaPlanarIntersectionFilter, vtkPolyDataAlgorithm);

  vtkAlgorithmOutput* GetContourPort() { return GetOutputPort(kContourPort); }
  /// Brings the contour up to date and returns it.
  vtkPolyData* GetContour();

  /// The plane of the view; in the panorama, the plane that shows the picture.
  void SetPlaneSource(vtkPlaneSource* source);
  vtkPlaneSource* GetPlaneSource() const;
  /// The view's reslice filter: while it has a curve, its panorama cuts in place of the plane.
  void SetCurveObject(oxaImageReslice* reslice);
  oxaImageReslice* GetCurveObject() const;
  /// Transform 0 places the mesh. A change of transform 1 only renews the contour.
  void SetTransform(int index, vtkTransform* transform);
  vtkTransform* GetTransform(int index) const;

  vtkMTimeType GetMTime() override;

 protected:
  oxaPlanarIntersectionFilter();
  ~oxaPlanarIntersectionFilter() override;

  int FillInputPortInformation(int port, vtkInformation* information) override;
  void ReportReferences(vtkGarbageCollector* collector) override;
  int RequestData(vtkInformation*, vtkInformationVector** inputs,
                  vtkInformationVector* outputs) override;

 private:
  /// All that the levels depend on.
  struct LevelKey {
    vtkMTimeType meshTime = 0;
    vtkMTimeType pointsTime = 0;
    std::array<double, 16> placement{};
    Vec3d normal;
    std::shared_ptr<const PanoramaCurve> curve;
  };

  void updateLevels(vtkPolyData& mesh);

  vtkSmartPointer<vtkPlaneSource> m_planeSource;
  vtkSmartPointer<oxaImageReslice> m_reslice;
  std::array<vtkSmartPointer<vtkTransform>, 2> m_transforms;
  LevelKey m_key;
  /// For each mesh point, its height along the plane's normal or its offset from the curve. They do
  /// not depend on where the slice lies, so no error builds up while scrolling.
  std::vector<double> m_levels;
};
