#pragma once

#include <vtkPolyData.h>

#include <QString>
#include <filesystem>
#include <memory>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"
#include "tests/support/phantom_data.h"
#include "volume/volume_data.h"

namespace test {

/// Saves into `folder` a case as large as a user's: the phantom's CT of 512 x 512 x 400 voxels
/// and a scan of 250,000 triangles. Returns its file.
inline QString saveLargeCase(const std::filesystem::path& folder, UserPrompts& prompts) {
  CTarveluneDoc doc(prompts);
  oxaDocument& model = doc.session().model();
  model.setCaseAttribute("4711", "caseID", true);

  const auto volume = std::make_shared<oxaVolumeData>();
  volume->setImage(imageOf(phantom::makeVolume(
      {.voxelSize = 0.25, .low = {-64, -60, -54}, .high = {63.8, 67.8, 45.8}})));
  volume->setName("bench");
  model.addObject(volume);
  const CFlatMesh mesh = meshOf(phantom::makeScan({.triangles = 250'000}));
  const auto scan = std::make_shared<oxaPolyData>();
  scan->setPolyData(meshToPolyData(&mesh));
  model.addObject(scan);

  doc.session().setFilePath((folder / "case-vol.oxa").c_str());
  doc.storage().writeCase();
  return doc.session().getFilePath();
}

}  // namespace test
