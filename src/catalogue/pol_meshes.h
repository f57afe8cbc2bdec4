#pragma once

#include <vtkSmartPointer.h>

#include <QByteArray>
#include <QString>
#include <iosfwd>
#include <memory>

#include "catalogue/domain/entities.h"

class CFlatMesh;
class vtkPolyData;

// The models of the catalogue and the resources, which are POL files. Each function gives null for
// what is missing or is no such file.

/// Reads the whole stream, from its start.
std::unique_ptr<CFlatMesh> readPolMeshFromStream(std::istream& stream);
std::unique_ptr<CFlatMesh> readPolMeshFromByteArray(const QByteArray& bytes);
std::unique_ptr<CFlatMesh> readPolMeshFromModel(const zarn::IModel3D* model);

/// See `readResourceBytes` for the arguments.
std::unique_ptr<CFlatMesh> loadPolMeshFromResource(const QString& name, const QString& folder = {});

/// For display. Null also for a mesh without polygons.
vtkSmartPointer<vtkPolyData> readPolMeshFromBlob(const QByteArray& bytes);
