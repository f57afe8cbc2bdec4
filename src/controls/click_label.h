#pragma once

#include <QLabel>

class ON_Object;

/// A label that reports presses of the mouse.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  int getId() const { return m_id; }
  void setId(int id) { m_id = id; }
  /// The case object that the label stands for.
  ON_Object* getObject() const { return m_object; }
  void setObject(ON_Object* object) { m_object = object; }

 signals:
  void clicked();
  void rButtonClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ON_Object* m_object = nullptr;
  int m_id = 0;
};
