/*
 * Turns a parsed PLY mesh into VTK arrays by copying whole blocks of memory. Parsing comes first
 * and is the step that can fail, so the output and the optional results are written after it has
 * succeeded.
 */
#include "casefile/meshes/ply_mesh.h"

#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkTypeInt32Array.h>
#include <vtkUnsignedCharArray.h>

#include <cstring>

#include "kernel/mesh/files/ply_reader.h"

namespace {

template <class Array, class Tuple>
vtkSmartPointer<Array> arrayOf(const std::vector<Tuple>& tuples, const char* name = nullptr) {
  auto array = vtkSmartPointer<Array>::New();
  array->SetName(name);
  // The component count follows from the sizes: a tuple of 12 bytes over 4-byte floats gives 3.
  // The tuple must be tightly packed values of the array's own type.
  array->SetNumberOfComponents(sizeof(Tuple) / array->GetDataTypeSize());
  array->SetNumberOfTuples(tuples.size());
  std::memcpy(array->GetPointer(0), tuples.data(), tuples.size() * sizeof(Tuple));
  return array;
}

}  // namespace

bool readPlyMesh(std::string_view content, vtkPolyData* output, bool splitVertices,
                 std::vector<std::string>* comments, bool* faceTexCoordsFound) {
  const std::optional<PlyMesh> ply = parsePly(content, splitVertices);
  if (!ply) return false;
  if (comments) *comments = ply->comments;
  if (faceTexCoordsFound) *faceTexCoordsFound = ply->hasFaceTexCoords;

  vtkNew<vtkPoints> points;
  points->SetData(arrayOf<vtkFloatArray>(ply->points));
  vtkNew<vtkCellArray> polygons;
  // VTK expects one offset more than there are polygons: a triangle followed by a quad has the
  // offsets 0, 3, 7 and seven corners.
  polygons->SetData(arrayOf<vtkTypeInt32Array>(ply->faceOffsets).Get(),
                    arrayOf<vtkTypeInt32Array>(ply->corners).Get());
  // Drops the previous content, so that old point data cannot remain beside a different number of
  // points.
  output->Initialize();
  output->SetPoints(points);
  output->SetPolys(polygons);
  if (!ply->texCoords.empty()) {
    output->GetPointData()->SetTCoords(arrayOf<vtkFloatArray>(ply->texCoords, "TCoords"));
  }
  if (!ply->colours.empty()) {
    output->GetPointData()->SetScalars(arrayOf<vtkUnsignedCharArray>(ply->colours, "RGB"));
  }
  return true;
}
