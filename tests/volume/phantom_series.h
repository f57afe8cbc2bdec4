#pragma once

#include <gmock/gmock.h>

#include "tests/support/python.h"
#include "tests/volume/volumes.h"
#include "tools/phantom/phantom.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"

namespace test {

/// The phantom's CT of 2 mm voxels and its DICOM series, "phantom" in a folder that a suite's
/// tests share; each test imports copies of the series that pydicom changed as a patient's are.
class PhantomSeries : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ct = new phantom::Volume(phantom::makeVolume({.voxelSize = 2}));
    folder = new ScratchFolder;
    phantom::writeDicomSeries(*ct, *folder / "phantom");
  }
  static void TearDownTestSuite() {
    delete folder;
    delete ct;
  }

  /// A copy of the series in `name`, changed by the Python script `change`, which runs in it.
  static std::filesystem::path changedCopy(const std::string& name, const std::string& change) {
    const std::filesystem::path copy = *folder / name;
    std::filesystem::remove_all(copy);
    std::filesystem::copy(*folder / "phantom", copy);
    runPython(copy, change);
    return copy;
  }

  struct Outcome {
    std::optional<DicomPatient> patient;
    ImagePointer image;
    std::string messages;  ///< One a line.
  };

  static Outcome import(const std::filesystem::path& series) {
    Outcome outcome;
    const DicomSeries found = findDicomSeries(series)->series.at(0);
    oxaVolumeData volume;
    outcome.patient = volume.importDicomSeries(
        found.uid, found.files, {},
        {.message = [&](const QString& text) { outcome.messages += text.toStdString() + '\n'; }});
    outcome.image = volume.getImageData();
    return outcome;
  }

  static inline phantom::Volume* ct = nullptr;
  static inline ScratchFolder* folder = nullptr;
};

}  // namespace test
