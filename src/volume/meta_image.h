#pragma once

#include <string>

#include "volume/voxels.h"

class vtkShortArray;

/// The text that makes a MetaImage file of the voxels that follow it.
std::string metaImageHeader(const VoxelGrid& grid);

/// The image in a MetaImage file of `size` bytes, which lie in `file`. Plain voxels stay in that
/// array, so that they are never held twice. Null unless the file itself holds a whole volume of
/// signed 16-bit values.
ImagePointer parseMetaImage(vtkShortArray& file, std::size_t size);
