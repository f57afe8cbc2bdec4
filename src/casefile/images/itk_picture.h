#pragma once

#include "casefile/images/itk_forward.h"

/// A picture in grey values. Whoever uses one includes <itkImage.h>.
using ItkPicture = itk::Image<short, 2>;
using ItkPicturePointer = itk::SmartPointer<ItkPicture>;
