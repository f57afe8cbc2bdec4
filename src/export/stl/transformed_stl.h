#pragma once

#include <QString>

#include "support/files/files.h"  // fileNamePart, which names the files written here

struct ON_Xform;
class vtkPolyData;

/// Writes the mesh, moved by the matrix (16 numbers, row by row; null for none), as binary STL.
/// The file is written aside and renamed, so that it is either what it was or all of the new mesh.
/// False for an empty name, a mesh without triangles and a file that cannot be written; `error`
/// then gets the reason.
bool writeTransformedStl(vtkPolyData* mesh, const QString& fileName, const double* matrix,
                         QString* error = nullptr);
bool writePolyDataStl(vtkPolyData* mesh, const QString& fileName, const ON_Xform& transform,
                      QString* error = nullptr);
