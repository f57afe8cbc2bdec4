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

Scan toScan(const Surface& surface, const Pose& pose) {
  Scan scan;
  std::vector<int> renumbered(surface.points.size(), -1);
  for (std::array<int, 3> triangle : surface.triangles) {
    for (int& corner : triangle) {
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
