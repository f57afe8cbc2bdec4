#pragma once

#include <vtkAlgorithmOutput.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLWriter.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <filesystem>

#include "kernel/archive/xform.h"

namespace test {

/// The mesh moved by a placement, as the views show an object with it.
inline vtkSmartPointer<vtkTransformPolyDataFilter> placed(vtkPolyData* mesh,
                                                          const ON_Xform& placement) {
  double rows[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[4 * r + c] = placement.m_xform[r][c];
  vtkNew<vtkTransform> transform;
  transform->SetMatrix(rows);
  auto moved = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  moved->SetInputData(mesh);
  moved->SetTransform(transform);
  return moved;
}

/// Writes what the port gives as a binary STL file; false when it cannot.
inline bool writeStl(vtkAlgorithmOutput* port, const std::filesystem::path& file) {
  vtkNew<vtkSTLWriter> writer;
  writer->SetInputConnection(port);
  writer->SetFileTypeToBinary();
  writer->SetFileName(file.string().c_str());
  return writer->Write() == 1;
}

}  // namespace test
