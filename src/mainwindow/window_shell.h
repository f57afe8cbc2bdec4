#pragma once

#include <QObject>
#include <QPointer>

#include "mainwindow/steps/volume_edit_bar.h"
#include "planning/window_interfaces.h"

class CTarveluneDoc;
class MainWindow;

/// The window as a whole: its title, its settings, its full refresh and how it closes.
class WindowShell final : public QObject, public IWindowShell {
 public:
  explicit WindowShell(MainWindow& window);

  QWidget* widget() const override;
  void updateGuiForState() override;
  void setToolbarsEnabled(bool enabled) override;
  void ComputeStentStarted() override;
  void ComputeStentFinished() override;
  void ComputeStentTerminated() override;
  void showComputationProgress(int minimum, int maximum) override;
  void setComputationProgressRange(int minimum, int maximum) override;
  void setComputationProgress(int value) override;
  void close() override;
  void ForceToClose() override;
  bool toggleViewMaximized(ViewType view, bool maximize) override;
  void setUpperViewSplit(int percent) override;
  bool isKeyHeld(int key) const override;
  bool isPressInLeftHalf() const override;
  void showNPointMesh(oxaPolyData* mesh) override;
  bool isPointMatching() const override;
  void redoPickPointOnMesh(const CPointOnMesh& point) override;
  void undoPickPointOnMesh(const CPointOnMesh& point) override;
  bool takeBackLastVolumePick() override;
  void showVolumeEditToolBar(bool show) override;
  /// Null while the volume editor is closed.
  VolumeEditBar* volumeEditBar() const { return m_volumeEditBar; }

  void readSettings(bool geometryOnly);
  void writeSettings() override;
  void updateWindowTitle();

  /// Asks what has to be asked and takes the case off the screen. False, with everything as it was,
  /// if the user cancels or the save that they asked for does not come about.
  bool prepareToClose();

 private:
  bool confirmClose();

  MainWindow& m_window;
  CTarveluneDoc& m_doc;
  bool m_forceClose = false;
  QPointer<VolumeEditBar> m_volumeEditBar;
};
