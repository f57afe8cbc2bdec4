#pragma once

#include <QObject>
#include <list>
#include <optional>

#include "kernel/base/box.h"
#include "planning/hooks.h"
#include "planning/volume_view/view_prop.h"
#include "volume/iso_surface.h"

class CTarveluneDoc;
class vtkActor;

/// The bone as a mesh in the 3-D view, and its outline in the slice views. The last one calculated
/// is kept in a file beside the case.
class BoneSurface : public QObject {
 public:
  explicit BoneSurface(CTarveluneDoc& doc);
  ~BoneSurface() override;

  /// Shows the surface of `voxels` at that grey value inside the box: the one that it has or has
  /// stored if that is the same, else a new one as soon as it is calculated.
  void calculateSurface(vtkImageData& voxels, int boneLevel, const Box3d& box);
  bool isCalculating() const { return !m_pendingKey.empty(); }
  /// The calculation then ends without a result.
  void stopCalculation();
  /// With whether the calculation gave a surface, or true where the stored one is shown in its
  /// place. If not, there is none.
  Hooks<bool> onCalculated;

  /// Also abandons a calculation.
  void hide();
  void clear();
  /// Colour, opacity and outlines, from the case's settings.
  void updateLook();

  /// Null without a surface.
  vtkActor* getSurfaceActor() const { return m_actor ? m_actor->get() : nullptr; }
  vtkPolyData* getSurfacePolyData() const;

 private:
  void finish_iso();
  void setSurfacePolyData(vtkPolyData* surface, const std::string& key);
  void showSurfInSliceViews(bool show);
  QString cachePath() const;

  CTarveluneDoc& m_doc;
  CExtractIsoSurface m_extraction;
  /// What the shown surface, and the one being calculated, are made from.
  std::string m_key;
  std::string m_pendingKey;
  vtkSmartPointer<vtkPolyData> m_surface;
  std::optional<ViewProp<vtkActor>> m_actor;
  std::list<ViewProp<vtkActor>> m_outlines;
};
