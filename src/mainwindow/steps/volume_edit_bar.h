#pragma once

#include <QToolBar>

class CTarveluneDoc;
class TopToolbar;

/// The volume editor's own tool bar, laid out after the step buttons while the editor is open, or
/// behind the toolbar's arrow where the window is too narrow: the preview and the final volume of
/// the current designed volume.
class VolumeEditBar : public QToolBar {
  Q_OBJECT

 public:
  /// A child of `toolbar`, in its row of steps.
  VolumeEditBar(CTarveluneDoc& doc, TopToolbar& toolbar);
};
