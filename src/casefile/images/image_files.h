#pragma once

#include <vtkSmartPointer.h>

#include <QString>

class vtkImageData;

/// The picture in a file that ends in ".bmp", ".jpg", ".jpeg" or ".png"; null for any other file
/// and for one that cannot be read.
vtkSmartPointer<vtkImageData> readImageFile(const QString& path);
