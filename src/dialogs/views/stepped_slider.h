#pragma once

#include <QObject>
#include <array>

class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

/// One row of a grid: a name, a number to type, and a slider between two pairs of step buttons and
/// its limits. Values are the slider's, of which `perUnit` make one of the number shown.
class SteppedSlider : public QObject {
  Q_OBJECT

 public:
  struct Look {
    /// Goes into the object names: "edit_…", "slider_…", "toolButton_…Minus".
    QString id;
    QString name;
    QString toolTip;
    /// With %1 for the step.
    QString downTip;
    QString upTip;
    int smallStep;
    int largeStep;
    int perUnit = 1;
  };

  /// Adds the row to the grid, which must have its widget.
  SteppedSlider(QGridLayout& grid, const Look& look);

  void show(int value, int minimum, int maximum);

 signals:
  /// Not during a drag. A typed value may lie outside the range.
  void chosen(int value);

 private:
  QString textOf(int value) const;

  int m_perUnit;
  QLineEdit* m_edit;
  QSlider* m_slider;
  std::array<QLabel*, 2> m_limits;
};
