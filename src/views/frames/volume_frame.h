#pragma once

#include <vtkNew.h>

#include "views/frames/view_frame.h"
#include "views/picking/point_on_mesh.h"

class VolumeViewButtonsBar;
class vtkLightKit;

/// The 3-D view, in the upper left cell.
class vtkView_1 : public ViewFrame {
  Q_OBJECT

 public:
  explicit vtkView_1(ViewGroup& group, QWidget* parent = nullptr);
  ~vtkView_1() override;

  /// Without it, translucent meshes have to be sorted by depth.
  bool isDepthPeelingSupported() const { return m_depthPeeling; }
  /// Never shown: it stands for the volume wherever a picked point needs a prop.
  vtkActor* getVolumePointActor() const;
  /// Emits `doVolumePicked` when the display position is on the bone: on a volume rendering where
  /// the grey values first become as opaque as at the bone level, else on the bone's surface.
  /// Where the line of sight passes through an opening of that surface, as at the CT's end, the
  /// point is where the CT first reaches the bone level along it: on the cut end of a crown that
  /// the CT ends in. Nothing else in the view is picked. True when the view has a volume rendering,
  /// hit or not; false when it has the bone's surface or nothing.
  bool pickOnVolume(int x, int y);
  bool handleBackspaceKey() override;
  /// Looks at the current jaw's teeth from the other jaw.
  void setCameraAboveBitePlane();

  void createButtonsBar();
  VolumeViewButtonsBar* getButtonsBar() const { return m_bar; }
  void showCameraPreset(int preset) override;
  void showButtonsBar();
  void renderWithButtonsBar();
  /// Types 1 to 3 are the bone's button, 4 is the clipping and 5 the settings button.
  bool updateButtonIcon(int type);
  /// These two are false for a command that no button shows.
  bool updateButtonIconsForCommand(oxaGuiCommand command);
  bool updateButtonToolTips(oxaGuiCommand command);
  void retranslate() override;

 signals:
  /// On the volume-point actor, in the volume's coordinates.
  void doVolumePicked(const CPointOnMesh& point);
  void insertImplantsClicked();
  void switchToAxileView();

 public slots:
  void toggleLights();
  bool lightsOn() const { return m_lightsOn; }
  void increaseBoneLevelButtonClicked();
  void reduceBoneLevelButtonClicked();
  void hideDICOMButtonClicked();
  void autoClippingButtonClicked();
  void viewSettingsButtonClicked();

 protected:
  void placeButtons() override;
  std::vector<const QWidget*> cornerButtons() const override;
  int reachFromRight(const QWidget& button) const override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void setUpDepthPeeling();
  void installCameraStyle();
  /// The list of directions says where the camera looks from, whoever turned it.
  void followCameraDirection();

  VolumeViewButtonsBar* m_bar = nullptr;
  /// What the bar's list of directions shows, also once the bar is made anew.
  int m_cameraPreset = 1;
  unsigned long m_cameraObserver = 0;
  vtkNew<vtkActor> m_volumePointActor;
  std::array<vtkNew<vtkLightKit>, 2> m_lightKits;
  bool m_lightsOn = false;
  bool m_depthPeeling = false;
};
