/*
 * Sorts each cell of a mesh into a height class and makes the mapper colour the cells by it.
 * classOf picks the class, whose number is both the cell's scalar and the row in kColors. A new
 * class therefore needs a colour at its own index, and kLastBand has to stay the highest.
 */
#include "widgets/objects/height_bands.h"

#include <vtkCellData.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkLookupTable.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include <cmath>

namespace {

constexpr int kAboveShoulder = 1;
constexpr int kBelowShoulder = 2;
constexpr int kFirstBand = 3;
constexpr int kLastBand = 6;
constexpr double kColors[kLastBand + 1][3] = {
    {0, 0, 0},           {0.9804, 0.502, 0.4471}, {0.89, 0.81, 0.34},           {1, 0.3882, 0.2784},
    {1, 162 / 255.0, 0}, {1, 215 / 255.0, 0},     {124 / 255.0, 252 / 255.0, 0}};

int classOf(vtkPolyData& mesh, vtkIdList& corners) {
  const vtkIdType count = corners.GetNumberOfIds();
  if (count > 4 || count == 0) return kAboveShoulder;
  double height = 0;
  for (const vtkIdType corner : corners) height += mesh.GetPoint(corner)[2] / count;
  for (int band = kFirstBand; band <= kLastBand; ++band) {
    if (std::abs(height - (5 + band - kFirstBand)) <= 0.31) return band;
  }
  return height > 0 ? kAboveShoulder : kBelowShoulder;
}

}  // namespace

bool colorMapperCellsByHeight(vtkPolyDataMapper* mapper) {
  if (!mapper || !mapper->GetInput() || mapper->GetInput()->GetNumberOfCells() == 0) return false;
  vtkNew<vtkPolyData> mesh;
  // The classes go into the copy's cell data, so the mapper's former input keeps its own scalars.
  mesh->ShallowCopy(mapper->GetInput());
  vtkNew<vtkIntArray> classes;
  vtkNew<vtkIdList> corners;
  for (vtkIdType cell = 0; cell < mesh->GetNumberOfCells(); ++cell) {
    mesh->GetCellPoints(cell, corners);
    classes->InsertNextValue(classOf(*mesh, *corners));
  }
  mesh->GetCellData()->SetScalars(classes);

  vtkNew<vtkLookupTable> table;
  table->SetNumberOfTableValues(kLastBand + 1);
  for (int i = 0; i <= kLastBand; ++i) {
    table->SetTableValue(i, kColors[i][0], kColors[i][1], kColors[i][2]);
  }
  mapper->SetInputData(mesh);
  mapper->SetLookupTable(table);
  // Seven colours over the range 0 to 6 give each class its own row; row 0 is there to keep the
  // numbers aligned.
  mapper->SetScalarRange(0, kLastBand);
  mapper->SetScalarModeToUseCellData();
  return true;
}
