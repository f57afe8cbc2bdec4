#pragma once

#include <filesystem>

struct VoxelGrid;

/// What the record of a volume needs to know of its case. It travels on the archive:
/// `archive.SetContext(&options)`, with `options` not const.
struct VolumeRecordOptions {
  /// Where a read keeps the unpacked volume as "<name>.mha" for the next one; empty for nowhere.
  std::filesystem::path cacheFolder = {};
  /// Reads name, grey ranges and user strings, but no voxels, and touches no file.
  bool headerOnly = false;
  /// The size of a packed volume above which it is saved with fewer voxels. At least 750 count.
  int maxMBOnSave = 0;
};

/// How many per cent of the voxels along each axis a save keeps.
int savedResolution(const VoxelGrid& grid, int maxMBOnSave);
