#include <benchmark/benchmark.h>
#include <vtkPolyData.h>

#include <QApplication>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/files/files.h"
#include "tests/support/no_prompts.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "volume/volume_data.h"

namespace {

test::NoPrompts prompts;

/// A case with 512 x 512 x 400 voxels and a scan of 250,000 triangles.
QString saveLargeCase(const test::ScratchFolder& folder) {
  CTarveluneDoc doc(prompts);
  oxaDocument& model = doc.session().model();
  model.setCaseAttribute("4711", "caseID", true);

  const auto volume = std::make_shared<oxaVolumeData>();
  volume->setImage(test::imageOf(phantom::makeVolume(
      {.voxelSize = 0.25, .low = {-64, -60, -54}, .high = {63.8, 67.8, 45.8}})));
  volume->setName("bench");
  model.addObject(volume);
  const CFlatMesh mesh = test::meshOf(phantom::makeScan({.triangles = 250'000}));
  const auto scan = std::make_shared<oxaPolyData>();
  scan->setPolyData(meshToPolyData(&mesh));
  model.addObject(scan);

  doc.session().setFilePath((folder / "case-vol.oxa").c_str());
  doc.storage().writeCase();
  return doc.session().getFilePath();
}

const QString& caseFile() {
  static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
  static char* arguments[] = {name, option, platform};
  static int count = std::size(arguments);
  // It must outlive Qt's own statics.
  static const test::ScratchFolder folder;
  if (!qApp) {
    test::useScratchHome(folder);
    new QApplication(count, arguments);
  }
  static const QString file = saveLargeCase(folder);
  return file;
}

void OpenCase(benchmark::State& state) {
  const QString file = caseFile();
  const bool cached = state.range();
  for (auto _ : state) {
    if (!cached) deleteFilesMatching(file.section('/', 0, -2), "*.mha");
    CTarveluneDoc doc(prompts);
    doc.storage().openCase(file);
  }
}

void SaveCaseAgain(benchmark::State& state) {
  const QString file = caseFile();
  CTarveluneDoc doc(prompts);
  doc.storage().openCase(file);
  for (auto _ : state) {
    doc.session().SetModifiedFlag(true);
    doc.storage().saveCase();
  }
}

BENCHMARK(OpenCase)->ArgName("cached")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(SaveCaseAgain)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
