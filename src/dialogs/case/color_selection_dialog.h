#pragma once

#include <QDialog>

class QColor;
class QColorDialog;
class QHBoxLayout;
class QLabel;
class QString;

/// Picks the display colour of a case object. The caller applies each colour the picker reports
/// at once, so OK and Cancel only close it and keep what was applied.
class ColorSelectionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ColorSelectionDialog(QWidget* parent = nullptr);

  QColorDialog* getColorDialog() const { return m_picker; }
  /// The note that the default colour is a setting of the shell.
  void showNote();
  /// Also gives back the note's room.
  void hideNote();

 private:
  QColorDialog* m_picker;
  QLabel* m_messageLabel;
  QHBoxLayout* m_noteLayout;
};

/// "red;green;blue", each 0 to 255, as colour commands carry a colour.
QString colorCommandText(const QColor& color);
