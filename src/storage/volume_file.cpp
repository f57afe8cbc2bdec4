/*
 * Copies the volumes and the case's layer on the constructing thread, then writes the copies to a
 * file on its own thread, leaving a message if that fails. The modification times of the voxels,
 * taken together with a path, let two states be compared.
 */
#include "storage/volume_file.h"

#include <vtkImageData.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "kernel/archive/binary_archive.h"
#include "support/files/platform.h"
#include "volume/volume_data.h"
#include "volume/volume_record.h"

VolumeFileState VolumeFileState::of(const oxaDocument& model, const QString& path) {
  VolumeFileState state{path};
  for (const oxaVolumeData* volume : getVolumes(model)) {
    vtkImageData* image = volume->getImageData();
    // A volume without an image still adds an entry, so the times keep the order and number of the
    // volumes.
    state.voxelTimes.push_back(image ? image->GetMTime() : 0);
  }
  return state;
}

CWriteDicomData::CWriteDicomData(oxaDocument& model, const QString& path, int maxMBOnSave)
    : m_path(path), m_maxMBOnSave(maxMBOnSave) {
  for (const oxaVolumeData* volume : getVolumes(model)) m_volumes.push_back(volume->Duplicate());
  model.getCurrentVersionLayer();
  m_caseLayer = std::make_unique<ON_Layer>(*model.getVersionLayer(0));
}

// The thread works on this object's members, so they must outlive it.
CWriteDicomData::~CWriteDicomData() { wait(); }

void CWriteDicomData::write() {
  std::vector<ON_Object*> volumes;
  for (const auto& volume : m_volumes) volumes.push_back(volume.get());
  VolumeRecordOptions options{.maxMBOnSave = m_maxMBOnSave};
  QString reason;
  if (writeVolumes(volumes, *m_caseLayer, m_path, &reason,
                   [&](ON_BinaryArchive& archive) { archive.SetContext(&options); })) {
    return;
  }

  // With 64-bit addresses, the largest block to be had is all the memory that is free.
  const auto freeMB = getMemoryStatus().availableBytes >> 20;
  m_writeError =
      QCoreApplication::translate(
          "DO_NOT_TRANSLATE_Message",
          "Critcal error: Volume Save failed (maybe not enough resources? memory(%1,%2))")
          .arg(freeMB)
          .arg(freeMB) +
      "\n\n" + reason;
}
