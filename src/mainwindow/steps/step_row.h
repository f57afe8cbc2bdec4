#pragma once

#include <QWidget>
#include <array>
#include <set>

#include "mainwindow/steps/step_table.h"

class CTarveluneDoc;
class QHBoxLayout;
class ToolButton;
struct StepContext;

/// The buttons of the process steps. Each is plain, highlighted or approved: highlighting one takes
/// its mark away, and approving it its highlight. A number without a button is ignored.
class StepRow : public QWidget {
  Q_OBJECT

 public:
  explicit StepRow(CTarveluneDoc& doc, QWidget* parent = nullptr);

  /// Order, pictures and visibility; a step whose command the program lacks is not shown.
  void updateForState(const StepContext& context);

  ToolButton* getStepButton(int step) const;
  bool isStepButtonVisible(int step) const;
  bool isStepHighlighted(int step) const;
  bool isStepDone(int step) const;
  void setStepHighlighted(int step, bool highlighted);
  void setStepDone(int step, bool approved);

 signals:
  void stepClicked(int step);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void arrange(const StepContext& context);

  CTarveluneDoc& m_doc;
  QHBoxLayout* m_layout;
  std::array<ToolButton*, kStepCount> m_buttons{};
  std::set<int> m_visibleSteps;
};
