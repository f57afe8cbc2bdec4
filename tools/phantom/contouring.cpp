/*
 * Samples a field on a regular grid, draws its zero level as a triangle mesh and turns that into a
 * scan. The field is filled between makeField and largestContourPiece, which contours it, cuts it
 * and copies the result out of VTK into a Surface. relax then moves the points but leaves the
 * triangles alone, and toScan applies the pose and drops unused points.
 */
#include "tools/phantom/contouring.h"

#include <vtkCellArray.h>
#include <vtkClipPolyData.h>
#include <vtkDoubleArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>

namespace phantom {

vtkSmartPointer<vtkImageData> makeField(const Vec3& low, const Vec3& high, double cell) {
  // The cast truncates, so two is added to put the last sample beyond the upper corner: 10 mm at
  // 0.3 mm gives 33 + 2 = 35 samples, the last at 34 * 0.3 = 10.2 mm.
  const Eigen::Vector3i size = ((high - low) / cell).cast<int>().array() + 2;
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(size.data());
  image->SetOrigin(low.data());
  image->SetSpacing(cell, cell, cell);
  image->AllocateScalars(VTK_FLOAT, 1);
  return image;
}

Surface largestContourPiece(vtkImageData& field, const std::function<double(const Vec3&)>& keep,
                            double cell) {
  vtkNew<vtkFlyingEdges3D> contour;
  contour->SetInputData(&field);
  contour->SetValue(0, 0);
  contour->ComputeNormalsOff();
  contour->Update();

  vtkPolyData* whole = contour->GetOutput();
  vtkNew<vtkDoubleArray> kept;
  for (vtkIdType i = 0; i < whole->GetNumberOfPoints(); ++i) {
    const double value = keep(Vec3(whole->GetPoint(i)));
    // Values near zero are pushed out to a tenth of a cell with their sign kept, so that the clip
    // never cuts an edge right beside its end and leaves a sliver: at a cell of 0.2, 0.001 becomes
    // 0.02.
    kept->InsertNextValue(std::copysign(std::max(std::abs(value), 0.1 * cell), value));
  }
  whole->GetPointData()->SetScalars(kept);

  vtkNew<vtkClipPolyData> clip;
  clip->SetInputData(whole);
  vtkNew<vtkPolyDataConnectivityFilter> largest;
  largest->SetInputConnection(clip->GetOutputPort());
  largest->SetExtractionModeToLargestRegion();
  largest->Update();

  Surface surface;
  vtkPolyData* mesh = largest->GetOutput();
  for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
    surface.points.emplace_back(mesh->GetPoint(i));
  }
  vtkNew<vtkIdList> ids;
  for (mesh->GetPolys()->InitTraversal(); mesh->GetPolys()->GetNextCell(ids);) {
    const auto corner = [&](int i) { return static_cast<int>(ids->GetId(i)); };
    surface.triangles.push_back({corner(0), corner(1), corner(2)});
  }
  return surface;
}

namespace {

// Two Newton steps along a gradient taken by forward differences, each no longer than `maxStep`.
Vec3 ontoSurface(Vec3 p, double maxStep, const SurfaceDistance& surface) {
  constexpr double kDelta = 1e-4;
  for (int round = 0; round < 2; ++round) {
    const double distance = surface(p);
    Vec3 gradient;
    for (int axis = 0; axis < 3; ++axis)
      gradient[axis] = (surface(p + kDelta * Vec3::Unit(axis)) - distance) / kDelta;
    // The floor keeps the division sound where the field is nearly flat, as where two surfaces
    // blend.
    const double length = std::max(gradient.norm(), 0.3);
    p -= std::clamp(distance / length, -maxStep, maxStep) * gradient / length;
  }
  return p;
}

}  // namespace

void relax(Surface& surface, double cell, const SurfaceDistance& distance) {
  const std::size_t count = surface.points.size();
  // Round an inner point every neighbour comes once before and once after it.
  std::vector<long> openness(count);
  for (const std::array<int, 3>& t : surface.triangles) {
    // Round a closed fan with neighbours a, b and c the sum is (a - b) + (b - c) + (c - a) = 0; on
    // a rim the first and last neighbour differ and leave a remainder.
    for (int i = 0; i < 3; ++i) openness[t[i]] += t[(i + 1) % 3] - t[(i + 2) % 3];
  }
  std::vector<Vec3> sums(count, Vec3::Zero());
  std::vector<int> degrees(count);
  for (const std::array<int, 3>& t : surface.triangles) {
    for (int i = 0; i < 3; ++i) {
      sums[t[i]] += surface.points[t[(i + 1) % 3]];
      ++degrees[t[i]];
    }
  }
  // The sums were taken before any point moved, so the result does not depend on the order of the
  // points.
  forEachIndex(static_cast<int>(count), [&](int i) {
    if (degrees[i] == 0) return;
    Vec3& point = surface.points[i];
    if (openness[i] == 0) point += 0.6 * (sums[i] / degrees[i] - point);
    point = ontoSurface(point, 0.25 * cell, distance);
  });
}

Scan toScan(const Surface& surface, const Pose& pose) {
  Scan scan;
  std::vector<int> renumbered(surface.points.size(), -1);
  for (std::array<int, 3> triangle : surface.triangles) {
    for (int& corner : triangle) {
      // Points are numbered in the order in which the triangles first use them.
      if (renumbered[corner] < 0) {
        renumbered[corner] = static_cast<int>(scan.vertices.size());
        const Eigen::Vector3f p = toVec(pose.apply(toPoint(surface.points[corner]))).cast<float>();
        scan.vertices.push_back({p.x(), p.y(), p.z()});
      }
      corner = renumbered[corner];
    }
    scan.triangles.push_back(triangle);
  }
  return scan;
}

}  // namespace phantom
