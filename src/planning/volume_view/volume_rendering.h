#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "dialogs/views/volume_view_settings.h"
#include "kernel/base/vertex.h"
#include "planning/views/view_subjects.h"

class BoneSurface;
class CTarveluneDoc;
class DlgVolumeView;
class oxaVolumeData;
class PicturePlanes;
class vtkImageData;
class vtkVolume;
class vtkVolumeMapper;
struct BoneDisplay;
struct CaseOptions;
template <class Prop>
class ViewProp;

/// The CT in the 3-D view: rendered as a volume, as the bone's surface or not at all, and the
/// settings of that with their dialog. Without a volume or a view the setters only store.
class VolumeRendering : public QObject, public IViewedVolume {
 public:
  explicit VolumeRendering(CTarveluneDoc& doc);
  ~VolumeRendering() override;

  void setUpVolumeView() override;
  void removeVolumeProp();
  /// Brings clipping, resolution, colours and the surface in line with the settings. To be called
  /// too when the voxels, the bite plane or the jaw's model have changed.
  void reExecutePipeline();
  /// Null unless the volume is set up.
  vtkVolumeMapper* getVolumeMapper() const;
  BoneSurface& surface() const { return *m_surface; }
  /// The voxels that the volume and the bone surface are made from, at the view's resolution; null
  /// without a volume.
  vtkImageData* shownVoxels() const;
  PicturePlanes& pictures() const { return *m_pictures; }

  BoneView getViewState() const { return m_state; }
  void setViewState(BoneView state);
  void showVolume() { setViewState(BoneView::Volume); }
  void hideVolume() { setViewState(BoneView::Hidden); }
  void showSurface() { setViewState(BoneView::Surface); }
  /// Takes the CT out of the 3-D view, or puts it back as the case shows it, leaving the case's
  /// settings as they are: for a picture of what lies inside the jaw.
  void setHiddenForPicture(bool hidden);
  /// For the buttons in the 3-D view.
  BoneDisplay boneDisplay() const override;

  void setVolumeViewBoneLevel(int level);
  void setVolumeViewBoneLevelRangeMin(int level);
  void setVolumeViewBoneLevelRangeMax(int level);
  /// Both in per cent.
  void setVolumeViewOpacity(int opacity);
  void setVolumeReduction(int resolution);
  void setVolumeViewMips(bool on);
  void setVolumeViewUseModel(bool on);
  void setVolumeAutoClipping(bool on);
  void setVolumeViewShowSurfInSliceViews(bool on);
  double getVolumeViewAutoClippingDist() const;
  void setVolumeViewAutoClippingDist(double distance);
  /// Red, green and blue, from 0 to 1.
  Point3d getVolumeViewBackground() const;
  Point3d getVolumeViewColorSurface() const;
  void setVolumeViewColorBackground(const Point3d& color);
  void setVolumeViewColorSurface(const Point3d& color);
  void setUseGPURender(bool on);

  VolumeViewSettings settings() const;
  /// Back to the settings that the case was shown with.
  void resetSettings();
  /// Made, hidden, on first use.
  DlgVolumeView& getVolumeViewDialog();
  void toggleVolumeViewDialog();
  bool isDialogVisible() const;

  /// Asks, and then mirrors the volume in z.
  void handleInvertZ();

 private:
  template <class T>
  void setOption(T CaseOptions::*option, T value);
  oxaVolumeData* shownVolume() const;
  bool canClip() const;
  int maxResolution() const;
  vtkImageData& reducedVoxels(oxaVolumeData& volume) const;
  void chooseRenderMode();
  void updateClipping();
  void updateSurface(oxaVolumeData& volume);
  void surfaceCalculated(bool found);

  CTarveluneDoc& m_doc;
  std::unique_ptr<BoneSurface> m_surface;
  std::unique_ptr<PicturePlanes> m_pictures;
  std::unique_ptr<ViewProp<vtkVolume>> m_pVolume;
  BoneView m_state = BoneView::Volume;
  VolumeViewSettings m_resetPoint;
  /// A child of the main window, which may go first.
  QPointer<DlgVolumeView> m_dialog;
};
