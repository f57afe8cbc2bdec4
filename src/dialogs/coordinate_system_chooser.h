#pragma once

#include <QDialog>

class QComboBox;

/// A frameless chooser of one combo box, which comes up at the mouse with its list open. A pick
/// accepts it; it deletes itself after a pick and when it loses the focus, so a caller makes it
/// with `new` and reads `comboBox` only while it runs.
class DlgSelectCOOSys : public QDialog {
  Q_OBJECT

 public:
  explicit DlgSelectCOOSys(QWidget* parent = nullptr);

  /// Holds the coordinate systems of the planning; a caller may put other entries in.
  QComboBox* comboBox;

 public slots:
  void activated(int index);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
