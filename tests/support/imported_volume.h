#pragma once

#include <vtkImageData.h>

#include <memory>

#include "casefile/document/document.h"
#include "planning/case/case_session.h"
#include "planning/import/volume_import.h"
#include "planning/tarvelune_doc.h"
#include "volume/volume_data.h"

namespace test {

/// Puts the image into the case as an import leaves it: with its histogram, shown in the views.
inline oxaVolumeData& showImported(CTarveluneDoc& doc, vtkImageData* image) {
  const auto ct = std::make_shared<oxaVolumeData>();
  ct->setImage(image);
  ct->computeHistogram();
  doc.session().model().addObject(ct);
  initViewsForNewVolume(doc, *ct);
  return *ct;
}

}  // namespace test
