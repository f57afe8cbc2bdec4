#pragma once

namespace itk {
template <class Pixel, unsigned int Dimension>
class Image;
template <class Object>
class SmartPointer;
}  // namespace itk

/// A picture in grey values. Whoever uses one includes <itkImage.h>.
using ItkPicture = itk::Image<short, 2>;
using ItkPicturePointer = itk::SmartPointer<ItkPicture>;
