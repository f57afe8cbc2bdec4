#pragma once

#include <vtkSmartVolumeMapper.h>

/// The CT's mapper in the 3-D view, which casts it in full or in draft. Left to itself, the mapper
/// chooses a draft's sampling from the time that the renders before it took, which came to about a
/// quarter of a cast in full; here a draft casts at most a fixed share of a full cast's rays,
/// whatever the zoom, each ray sampled as in full. Any other render samples as the mapper does by
/// itself.
class CastVolumeMapper : public vtkSmartVolumeMapper {
 public:
  static CastVolumeMapper* New();
  vtkTypeMacro(CastVolumeMapper, vtkSmartVolumeMapper);

  /// A draft casts a ray for each square of this many pixels a side: 1 / 3.2^2, under a tenth of
  /// the rays in full, each sampled as in full.
  static constexpr float kDraftImageSampleDistance = 3.2f;

  /// The casts from now on are drafts, or in full. A draft casts a ray for each square of
  /// `imageSampleDistance` pixels a side, at least `kDraftImageSampleDistance`.
  void setDraft(bool draft, float imageSampleDistance = kDraftImageSampleDistance);
  bool isDraft() const { return m_draft; }

  /// What the mappers that cast are asked for: the distance between rays in pixels on the graphics
  /// card and in software, and whether they may choose it themselves by time.
  struct Sampling {
    float imageSampleDistance, softwareImageSampleDistance;
    bool adjustedByTime;
  };
  Sampling sampling() const;

 protected:
  CastVolumeMapper();
  ~CastVolumeMapper() override = default;

 private:
  bool m_draft = false;

  CastVolumeMapper(const CastVolumeMapper&) = delete;
  void operator=(const CastVolumeMapper&) = delete;
};
