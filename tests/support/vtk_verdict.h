#pragma once

#include <gmock/gmock.h>
#include <vtkFeatureEdges.h>
#include <vtkMassProperties.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkSTLReader.h>

#include "kernel/mesh/base_mesh.h"
#include "tests/support/test_files.h"

namespace test {

/// What VTK finds in a mesh that has been through an STL file. Link `VTK::FiltersCore` and
/// `VTK::IOGeometry`.
struct Verdict {
  vtkIdType openEdges = 0;
  vtkIdType nonManifoldEdges = 0;
  /// Triangles that the reader dropped because two corners coincide.
  vtkIdType lostTriangles = 0;
  int parts = 0;
  double volume = 0;
  double area = 0;

  bool isSolid() const { return openEdges == 0 && nonManifoldEdges == 0 && lostTriangles == 0; }
};

inline Verdict judgeWithVtk(const Mesh::CBaseMesh& mesh) {
  if (mesh.getNumberOfPolygons() == 0) return {};
  const ScratchFolder folder;
  EXPECT_TRUE(mesh.writeBinaryStl(folder / "mesh.stl"));
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName((folder / "mesh.stl").c_str());
  reader->Update();
  vtkPolyData* read = reader->GetOutput();

  const auto countEdges = [read](bool open) {
    vtkNew<vtkFeatureEdges> edges;
    edges->SetInputData(read);
    edges->ExtractAllEdgeTypesOff();
    edges->SetBoundaryEdges(open);
    edges->SetNonManifoldEdges(!open);
    edges->Update();
    return edges->GetOutput()->GetNumberOfLines();
  };
  vtkNew<vtkPolyDataConnectivityFilter> parts;
  parts->SetInputData(read);
  parts->SetExtractionModeToAllRegions();
  parts->Update();
  vtkNew<vtkMassProperties> mass;
  mass->SetInputData(read);
  mass->Update();
  return {countEdges(true),
          countEdges(false),
          mesh.getNumberOfTriangles() - read->GetNumberOfPolys(),
          parts->GetNumberOfExtractedRegions(),
          mass->GetVolumeZ(),
          mass->GetSurfaceArea()};
}

inline std::ostream& operator<<(std::ostream& stream, const Verdict& verdict) {
  return stream << verdict.openEdges << " open and " << verdict.nonManifoldEdges
                << " non-manifold edges, " << verdict.lostTriangles << " lost triangles, "
                << verdict.parts << " parts, volume " << verdict.volume;
}

/// For a pointer to a mesh. The volume is negative for a mesh that is inside out.
MATCHER_P2(IsPrintableSolid, volume, tolerance, "") {
  if (!arg) return false;
  const Verdict verdict = judgeWithVtk(*arg);
  *result_listener << verdict;
  return verdict.isSolid() && std::abs(verdict.volume - volume) <= tolerance;
}

}  // namespace test
