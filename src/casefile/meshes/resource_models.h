#pragma once

#include <vtkSmartPointer.h>

#include <QString>

class ONX_Model;
class vtkPolyData;

// Bodies among the program's resources, named as for `readResourceBytes`.

/// A POL file; null if there is none.
vtkSmartPointer<vtkPolyData> readResourceMesh(const QString& name);

/// A 3dm file. False if there is none or the model is not valid.
bool readDocumentFromResource(const QString& name, ONX_Model& model);
