#pragma once

#include <QToolButton>

class QLabel;
struct PlacedImplant;

/// One tooth of the chart. Under the mouse, one that has an implant offers to delete it or, if it
/// is locked, to unlock it.
class SlotToolButton : public QToolButton {
  Q_OBJECT

 public:
  explicit SlotToolButton(QWidget* parent);

  /// `implant` is null for a free tooth.
  void showTooth(int quadrant, int tooth, bool universalNotation, const PlacedImplant* implant);

 signals:
  void deleteImplantActionTriggered();
  void lockImplantActionTriggered();

 protected:
  void enterEvent(QEvent*) override { updateOptions(true); }
  void leaveEvent(QEvent*) override { updateOptions(false); }

 private:
  QToolButton* makeOption(const char* name, const char* picture);
  void updateOptions(bool underMouse);

  QLabel* m_number;
  QLabel* m_picture;
  QToolButton* m_deleteButton;
  QToolButton* m_lockButton;
  bool m_hasImplant = false;
  bool m_locked = false;
};
