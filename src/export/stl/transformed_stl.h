#pragma once

#include <QString>
#include <span>

#include "support/files/files.h"  // fileNamePart, which names the files written here

struct ON_Xform;
class vtkPolyData;

/// Writes the mesh, moved by the matrix (16 numbers, row by row; null for none), as binary STL.
/// The file is written aside and renamed, so that it is either what it was or all of the new mesh.
/// False for an empty name, a mesh without triangles and a file that cannot be written; `error`
/// then gets the reason.
bool writeTransformedStl(vtkPolyData* mesh, const QString& fileName, const double* matrix,
                         QString* error = nullptr);

/// A mesh for `writeTransformedStls`, the file that it goes to and its matrix, as in
/// `writeTransformedStl`.
struct TransformedStl {
  vtkPolyData* mesh = nullptr;
  QString fileName;
  const double* matrix = nullptr;
};

/// Writes every mesh as `writeTransformedStl` does, or none: each is written aside, and only once
/// all are written do they take their names. Where one cannot be written or put in place, every
/// file is left as it was before, a file of the same name that the user had too; `error` then
/// names that file and says why.
bool writeTransformedStls(std::span<const TransformedStl> files, QString* error = nullptr);
bool writePolyDataStl(vtkPolyData* mesh, const QString& fileName, const ON_Xform& transform,
                      QString* error = nullptr);
