#pragma once

#include <QDialog>
#include <array>

#include "dialogs/views/volume_view_settings.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLayout;
class QProgressBar;
class QPushButton;
class QRadioButton;
class SteppedSlider;

/// The tool window for how the 3-D view shows the CT. It keeps no setting: each change goes out as
/// a command and comes back through `UpdateData`.
class DlgVolumeView : public QDialog {
  Q_OBJECT

 public:
  DlgVolumeView(ICommandSink& commands, QWidget* parent = nullptr);

  void UpdateData(const VolumeViewSettings& settings);
  /// Over the upper right view of its parent, where it hides nothing of the 3-D view.
  void moveBesideHelpWindow();

 signals:
  void viewChosen(BoneView view);
  void resetClicked();
  void flipClicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void build();
  QLayout* createShowButtons();
  QGroupBox* createFilterBox();
  QGroupBox* createClippingBox();
  QGroupBox* createVolumeBox();
  QGroupBox* createSurfaceBox();
  QLayout* createDirectionRow();
  QLayout* createBottomRow();
  QPushButton* createColorButton(const char* name, QColor VolumeViewSettings::*color);
  template <class T>
  void request(T VolumeViewSettings::*setting, T value);

  ICommandSink& m_commands;
  VolumeViewSettings m_settings;

  QWidget* m_form = nullptr;
  std::array<QPushButton*, 3> m_showButtons{};
  QGroupBox* m_filterBox = nullptr;
  QGroupBox* m_clippingBox = nullptr;
  QGroupBox* m_volumeBox = nullptr;
  QGroupBox* m_surfaceBox = nullptr;
  SteppedSlider* m_boneLevel = nullptr;
  SteppedSlider* m_opacity = nullptr;
  SteppedSlider* m_resolution = nullptr;
  SteppedSlider* m_clipping = nullptr;
  QCheckBox* m_useModel = nullptr;
  QRadioButton* m_hard = nullptr;
  QRadioButton* m_transparent = nullptr;
  QPushButton* m_surfaceColor = nullptr;
  QCheckBox* m_inSlices = nullptr;
  QProgressBar* m_busy = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_backColor = nullptr;
  QAbstractButton* m_flip = nullptr;
};
