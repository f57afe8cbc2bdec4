#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <array>

class QRadioButton;

// Small boxes that pop up as children of the main window, which places them.

/// Hides itself half a second after a choice.
class AutoClosingBox : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 public slots:
  void autoClose() { hide(); }
  void startAutoClose() { QTimer::singleShot(500, this, &AutoClosingBox::autoClose); }
};

/// A picture with two choices on it.
class radioBox : public AutoClosingBox {
  Q_OBJECT

 public:
  radioBox(QWidget* parent, const QString& picture);

  /// What lies below shows through wherever the picture is transparent.
  void showOverBackground();
  /// Hides the box once the mouse is neither over it nor over `button`.
  void watchMouse(QWidget& button);

 signals:
  void radioBtn1_clicked();
  void radioBtn2_clicked();

 private:
  void hideUnlessHovered();

  QTimer m_watch;
  QPointer<QWidget> m_button;
};

class plusMinusBox : public QFrame {
  Q_OBJECT

 public:
  explicit plusMinusBox(QWidget* parent = nullptr);

  /// Shows the box until the mouse leaves it.
  void popup();
  void setStepsEnabled(bool plus, bool minus);
  bool isPlusEnabled() const;
  bool isMinusEnabled() const;

 signals:
  void minus_clicked();
  void plus_clicked();

 protected:
  void leaveEvent(QEvent*) override { hide(); }

 private:
  QWidget* m_plus = nullptr;
  QWidget* m_minus = nullptr;
};

/// Chooses what is done with a kind of element.
class elementsControlBox : public AutoClosingBox {
  Q_OBJECT

 public:
  enum Mode { kHide, kShow, kEnable };

  explicit elementsControlBox(QWidget* parent = nullptr);

  Mode mode() const;
  void setMode(Mode mode);
  void retranslate();

 signals:
  void radios_clicked();

 private:
  std::array<QRadioButton*, 3> m_radios{};
};

/// Pops the box up across the upper right corner of the axial view's lock button, in place of the
/// element box. The button must lie within the box's parent.
void placeSliceLockBox(radioBox& box, QWidget& lockButton, elementsControlBox& elementBox);
