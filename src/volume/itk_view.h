#pragma once

#include "casefile/images/itk_forward.h"

class vtkImageData;

/// Whoever uses one includes <itkImage.h>.
using ItkVolume = itk::Image<short, 3>;

/// An ITK image over the very voxels of `image`, which it keeps alive.
itk::SmartPointer<ItkVolume> itkViewOf(vtkImageData& image);
