#pragma once

#include <QDialog>
#include <QPoint>
#include <optional>

class QComboBox;

/// A frameless chooser of one combo box, which comes up at the mouse with its list open. It
/// deletes itself when it loses the focus, and a subclass after a pick, so a caller makes it with
/// `new` and reads `comboBox` only while it runs.
class MouseChooser : public QDialog {
  Q_OBJECT

 public:
  QComboBox* comboBox;

  /// Comes up at this place of the screen in place of the mouse's, as where the entry that
  /// opened it was chosen from the keys.
  void comeUpAt(QPoint global) { m_place = global; }

 protected:
  /// At most `visibleItems` entries show at once.
  MouseChooser(QWidget* parent, int visibleItems);

  /// Accepts and goes.
  void acceptAndLeave();
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::optional<QPoint> m_place;
};
