#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "casefile/document/document.h"
#include "storage/volume_file.h"
#include "volume/volume_data.h"

namespace test {

/// Writes a small CT of 8 voxels a side as the volume file at `path`. Every save writes the volume
/// file before the geometry file, so a case whose planning is bound to the bone is taken for one
/// whose CT was lost without it.
inline testing::AssertionResult writeSmallVolumeFile(const QString& path) {
  oxaDocument model;
  const auto volume = std::make_shared<oxaVolumeData>();
  volume->createLinearTestVolume({8, 8, 8}, 0, {0, 0, 0});
  model.addObject(volume);
  CWriteDicomData writer(model, path, 0);
  writer.write();
  if (writer.writeError().isEmpty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << writer.writeError().toStdString();
}

}  // namespace test
