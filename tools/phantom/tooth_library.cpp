#include "tools/phantom/tooth_library.h"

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

#include "tools/phantom/arch.h"
#include "tools/phantom/teeth.h"

namespace phantom {
namespace {

/// Around a crown of the lower jaw, whatever its tilt: cusps lie near z = 0 and no crown is
/// longer than 10 mm.
constexpr double kReach = 8;
constexpr double kBelow = -13, kAbove = 3;

vtkSmartPointer<vtkImageData> sampleCrown(const ToothShape& tooth, double cell) {
  const Vec3 centre = toVec(tooth.landmarks().neck);
  const Vec3 low(centre.x() - kReach, centre.y() - kReach, kBelow);
  const Vec3 high(centre.x() + kReach, centre.y() + kReach, kAbove);
  const Eigen::Vector3i size = ((high - low) / cell).cast<int>().array() + 2;
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(size.data());
  image->SetOrigin(low.data());
  image->SetSpacing(cell, cell, cell);
  image->AllocateScalars(VTK_FLOAT, 1);
  auto* depths = static_cast<float*>(image->GetScalarPointer());
  forEachIndex(size.z(), [&](int k) {
    for (int j = 0; j < size.y(); ++j) {
      for (int i = 0; i < size.x(); ++i) {
        const double depth = -tooth.crownDistanceAt(low + cell * Vec3(i, j, k));
        // A corner on the surface itself would give triangles without area.
        depths[(static_cast<std::size_t>(k) * size.y() + j) * size.x() + i] =
            static_cast<float>(std::copysign(std::max(std::abs(depth), 0.02 * cell), depth));
      }
    }
  });
  return image;
}

/// The crown above its neck, in one piece.
Scan meshCrown(const ToothShape& tooth, double cell) {
  vtkNew<vtkFlyingEdges3D> contour;
  contour->SetInputData(sampleCrown(tooth, cell));
  contour->SetValue(0, 0);
  contour->ComputeNormalsOff();
  contour->Update();

  vtkPolyData* whole = contour->GetOutput();
  vtkNew<vtkDoubleArray> height;
  for (vtkIdType i = 0; i < whole->GetNumberOfPoints(); ++i) {
    const double value = tooth.heightAboveNeck(Vec3(whole->GetPoint(i)));
    height->InsertNextValue(std::copysign(std::max(std::abs(value), 0.1 * cell), value));
  }
  whole->GetPointData()->SetScalars(height);
  vtkNew<vtkClipPolyData> clip;
  clip->SetInputData(whole);
  vtkNew<vtkPolyDataConnectivityFilter> largest;
  largest->SetInputConnection(clip->GetOutputPort());
  largest->SetExtractionModeToLargestRegion();
  largest->Update();

  // Only the points of the largest region are kept.
  vtkPolyData* mesh = largest->GetOutput();
  Scan crown;
  std::vector<int> renumbered(mesh->GetNumberOfPoints(), -1);
  vtkNew<vtkIdList> ids;
  for (mesh->GetPolys()->InitTraversal(); mesh->GetPolys()->GetNextCell(ids);) {
    std::array<int, 3> triangle{};
    for (int corner = 0; corner < 3; ++corner) {
      int& index = renumbered[ids->GetId(corner)];
      if (index < 0) {
        index = static_cast<int>(crown.vertices.size());
        const double* p = mesh->GetPoint(ids->GetId(corner));
        crown.vertices.push_back({float(p[0]), float(p[1]), float(p[2])});
      }
      triangle[corner] = index;
    }
    crown.triangles.push_back(triangle);
  }
  return crown;
}

Scan mirroredInZ(Scan crown) {
  for (auto& vertex : crown.vertices) vertex[2] = -vertex[2];
  for (auto& triangle : crown.triangles) std::swap(triangle[1], triangle[2]);
  return crown;
}

}  // namespace

ToothLibrary makeToothLibrary(double cell) {
  ToothLibrary library;
  constexpr double kEnd = 60;
  library.start = -kEnd;
  for (double along = -kEnd; along <= kEnd; along += library.step) {
    library.arch.push_back(toPoint(archFrame(along).point));
  }
  for (const int lowerQuadrant : {3, 4}) {
    for (int position = 1; position <= 7; ++position) {
      const ToothShape shape(10 * lowerQuadrant + position);
      const Scan crown = meshCrown(shape, cell);
      // The upper quadrant on the same side: 2 over 3, 1 over 4.
      const int upperQuadrant = lowerQuadrant == 3 ? 2 : 1;
      library.teeth.push_back({lowerQuadrant, position, shape.along(), crown});
      library.teeth.push_back({upperQuadrant, position, shape.along(), mirroredInZ(crown)});
    }
  }
  return library;
}

}  // namespace phantom
