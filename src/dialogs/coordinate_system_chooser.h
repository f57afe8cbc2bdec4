#pragma once

#include "dialogs/mouse_chooser.h"

/// Offers the coordinate systems of the planning; a caller may put other entries in and read the
/// pick, which accepts it.
class DlgSelectCOOSys : public MouseChooser {
  Q_OBJECT

 public:
  explicit DlgSelectCOOSys(QWidget* parent = nullptr);

 public slots:
  void activated(int index);
};
