#pragma once

#include <QObject>
#include <QPointer>

#include "widgets/image/window_level.h"

class CTarveluneDoc;
class CTarveluneView;
class DlgWindowLevel;

/// The grey values that all three slice views show, and the panel that sets them. The case's
/// options always hold the ones in force.
class WindowLevel : public QObject {
 public:
  explicit WindowLevel(CTarveluneDoc& doc);
  ~WindowLevel() override;

  GreyWindow getSliceWindowLevel() const;
  void setWindowLevel(double window, double level, bool notifyPartner = true);
  void applyStoredWindowLevel();
  /// What suits the first volume; nothing without one.
  void resetToVolume();
  /// Passes on what the mouse has set in one view, as far as the panel's sliders reach.
  void takeFrom(const CTarveluneView& view);

  /// Across the top of that view. False for a case without a real volume.
  bool showWindowLevelDialog(CTarveluneView* view, bool show);
  bool isPanelVisible() const;
  /// Its ranges are those of one volume.
  void discardPanel();

 private:
  void createPanel(QWidget& parent);

  CTarveluneDoc& m_doc;
  /// It belongs to the frame in which it was shown last.
  QPointer<DlgWindowLevel> m_panel;
};
