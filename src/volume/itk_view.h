#pragma once

class vtkImageData;

namespace itk {
template <class Pixel, unsigned int Dimension>
class Image;
template <class Object>
class SmartPointer;
}  // namespace itk

/// Whoever uses one includes <itkImage.h>.
using ItkVolume = itk::Image<short, 3>;

/// An ITK image over the very voxels of `image`, which it keeps alive.
itk::SmartPointer<ItkVolume> itkViewOf(vtkImageData& image);
