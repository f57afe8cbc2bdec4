#pragma once

#include <QDialog>
#include <utility>

class QBoxLayout;
class QSlider;

/// A strip for the top of a slice view, with a slider for the grey level and one for the window.
class DlgWindowLevel : public QDialog {
  Q_OBJECT

 public:
  DlgWindowLevel(int lowestLevel, int highestLevel, int narrowest, int widest, QWidget* parent);

  /// Shows the values as far as the sliders reach, and does not announce them.
  void UpdateData(double window, double level);
  std::pair<int, int> getBoneLevelRange() const;
  std::pair<int, int> getWindowRange() const;

 signals:
  void windowLevelChanged(int window, int level);

 private:
  QSlider* addSlider(QBoxLayout& row, const QString& id, const QString& label, int minimum,
                     int maximum, int largestPageStep);

  QSlider* m_level = nullptr;
  QSlider* m_window = nullptr;
  bool m_updating = false;
};
