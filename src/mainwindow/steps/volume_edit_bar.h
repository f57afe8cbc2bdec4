#pragma once

#include <QToolBar>

class CTarveluneDoc;
class TopToolbar;

/// The volume editor's own tool bar, which hangs beside its step button while the editor is open:
/// the preview and the final volume of the current designed volume.
class VolumeEditBar : public QToolBar {
  Q_OBJECT

 public:
  /// A child of `toolbar`, placed at the button of the volume editor's step.
  VolumeEditBar(CTarveluneDoc& doc, TopToolbar& toolbar);
};
