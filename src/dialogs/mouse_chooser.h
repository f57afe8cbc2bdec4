#pragma once

#include <QDialog>

class QComboBox;

/// A frameless chooser of one combo box, which comes up at the mouse with its list open. It
/// deletes itself when it loses the focus, and a subclass after a pick, so a caller makes it with
/// `new` and reads `comboBox` only while it runs.
class MouseChooser : public QDialog {
  Q_OBJECT

 public:
  QComboBox* comboBox;

 protected:
  /// At most `visibleItems` entries show at once.
  MouseChooser(QWidget* parent, int visibleItems);

  /// Accepts and goes.
  void acceptAndLeave();
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
