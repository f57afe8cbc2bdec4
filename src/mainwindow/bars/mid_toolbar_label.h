#pragma once

#include <QLabel>

/// A label of the middle toolbar. It breaks a long text into two lines by itself.
class MidToolbarLabel : public QLabel {
  Q_OBJECT

 public:
  enum Kind { kDisplay, kValue, kClickable };

  MidToolbarLabel(int id, QWidget* parent, Kind kind) : QLabel(parent), m_id(id), m_kind(kind) {}

  int getId() const { return m_id; }
  Kind getKind() const { return m_kind; }
  void setKind(Kind kind) { m_kind = kind; }
  double value() const { return m_value; }
  void setValue(double value) { m_value = value; }

  /// While it is off, wrapping is left to Qt.
  void setLineBreakMode(bool on) { m_lineBreakMode = on; }
  void setWrappedText(const QString& text);
  void setWrap(bool on);

 signals:
  void clicked();
  /// Only a value label sends these two, as the mouse comes and goes.
  void plusMinusOpenSignal(MidToolbarLabel* label);
  void plusMinusCloseSignal(MidToolbarLabel* label);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString insertLineBreak(QString text);

  int m_id;
  Kind m_kind;
  double m_value = 0;
  bool m_lineBreakMode = true;
  bool m_wrap = false;
  /// Of the break that wrapping has added; -1 for none.
  int m_breakPos = -1;
};
