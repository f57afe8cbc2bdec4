#include "volume/cast_volume_mapper.h"

#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkGPUVolumeRayCastMapper.h>
#include <vtkObjectFactory.h>

#include <algorithm>

vtkStandardNewMacro(CastVolumeMapper);

CastVolumeMapper::CastVolumeMapper() = default;

void CastVolumeMapper::setDraft(bool draft, float imageSampleDistance) {
  m_draft = draft;
  // Other renders at the interactive rate, as the camera's style asks for while it turns the view,
  // are left to the mapper's own choice by time, as before.
  SetInteractiveAdjustSampleDistances(!draft);
  AutoAdjustSampleDistancesOff();
  const float distance = draft ? std::max(imageSampleDistance, kDraftImageSampleDistance) : 1.0f;
  GPUMapper->SetImageSampleDistance(distance);
  GPULowResMapper->SetImageSampleDistance(distance);
  RayCastMapper->SetImageSampleDistance(distance);
}

CastVolumeMapper::Sampling CastVolumeMapper::sampling() const {
  return {GPUMapper->GetImageSampleDistance(), RayCastMapper->GetImageSampleDistance(),
          bool(InteractiveAdjustSampleDistances) || bool(AutoAdjustSampleDistances)};
}
