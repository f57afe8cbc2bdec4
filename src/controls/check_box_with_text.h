#pragma once

#include <QGroupBox>

class QCheckBox;
class QPlainTextEdit;

/// A text to read, and below it a box to confirm it with.
class CheckBoxWithText : public QGroupBox {
  Q_OBJECT

 public:
  explicit CheckBoxWithText(QWidget* parent = nullptr);

  void setPlainText(const QString& text);
  /// The caption of the box.
  void setText(const QString& text);
  QCheckBox* checkBox() const { return m_checkBox; }
  QSize sizeHint() const override { return {}; }

 private:
  QPlainTextEdit* m_text;
  QCheckBox* m_checkBox;
};
