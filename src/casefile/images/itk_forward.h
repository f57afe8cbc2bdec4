#pragma once

// ITK's image types by name alone, so that ITK's headers stay out of ours.
namespace itk {
template <class Pixel, unsigned int Dimension>
class Image;
template <class Object>
class SmartPointer;
}  // namespace itk
