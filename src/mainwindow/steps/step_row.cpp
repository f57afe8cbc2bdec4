/*
 * Builds one button per step number, once, and afterwards only reorders, shows, hides and repaints
 * them to fit the case. `updateForState` takes the visible steps from the step rules, the commands
 * from the step table and the looks from the step pictures, and remembers the visible steps for
 * its next call. Clicks leave through one signal, `stepClicked`, whether the button is enabled or
 * greyed out.
 */
#include "mainwindow/steps/step_row.h"

#include <QEvent>
#include <QHBoxLayout>

#include "controls/tool_button.h"
#include "mainwindow/steps/step_pictures.h"
#include "mainwindow/steps/step_rules.h"
#include "planning/commands/command_router.h"
#include "planning/tarvelune_doc.h"

namespace {

using Order = std::array<int, kStepCount>;

// Step numbers from left to right. An order must name each step exactly once, since `arrange`
// gives every place the button named here.
constexpr Order kUsualOrder = {kOcclusionStep, kModelStep,        kWaxupStep,    kPlusStep,
                               kReferenceStep, kSegmentationStep, kNerveStep,    kImplantsStep,
                               kExportStep,    kCheckStep,        kTemplateStep, kVolumeEditStep};
constexpr Order kFaltrumOrder = {kOcclusionStep, kReferenceStep,    kModelStep, kWaxupStep,
                                 kPlusStep,      kSegmentationStep, kNerveStep, kImplantsStep,
                                 kExportStep,    kTemplateStep,     kCheckStep, kVolumeEditStep};
constexpr Order kVolumeCompareOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Indexed by step number minus one, not by place in the row.
constexpr const char* kObjectNames[kStepCount] = {
    "reference", "Occlusion", "Segmentation",        "nerve", "Implants",    "Export",
    "Check",     "Waxup",     "step model (common)", "Stent", "Volume Edit", "Plus"};

// `refresh` is also what ends a highlight, so a highlighted button is redrawn with `showOn` to
// keep it.
void refreshStepButton(ToolButton& button) {
  button.isHighlighted() ? button.showOn() : button.refresh();
}

}  // namespace

StepRow::StepRow(CTarveluneDoc& doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_layout(new QHBoxLayout(this)) {
  m_layout->setContentsMargins({});
  m_layout->setSpacing(0);
  for (int step = 1; step <= kStepCount; ++step) {
    auto* button = m_buttons[step - 1] = new ToolButton(this);
    button->setObjectName(kObjectNames[step - 1]);
    button->setImages({}, {}, {40, 31});
    button->hide();
    // The filter catches presses on a disabled button, which would give no click of its own.
    button->installEventFilter(this);
    m_layout->addWidget(button);
    connect(button, &ToolButton::clicked, this, [this, step] { emit stepClicked(step); });
  }
}

void StepRow::updateForState(const StepContext& context) {
  arrange(context);
  // The previous answer goes in as well, because some process types keep all or part of it. It is
  // stored before the command check below, so it may contain steps that stay hidden.
  m_visibleSteps = getVisibleSteps(context, m_visibleSteps);
  const auto shown = [&](int step) {
    return m_visibleSteps.contains(step) &&
           m_doc.commands().has(getStepButtonCommand(step, context.processType, context.edition));
  };
  // The buttons that go first: a button shown lays the window out at once, which grows to hold
  // the row as it is then, and stays so.
  for (int step = 1; step <= kStepCount; ++step) {
    if (!shown(step)) getStepButton(step)->hide();
  }
  for (int step = 1; step <= kStepCount; ++step) {
    if (!shown(step)) continue;
    ToolButton& button = *getStepButton(step);
    button.show();
    const ButtonPictures pictures = getStepPictures(step, context.processType, context.edition);
    button.setOnImage(pictures.highlighted);
    button.setOffImage(pictures.plain);
    refreshStepButton(button);
  }
}

void StepRow::arrange(const StepContext& context) {
  const Order& order = context.processType == kVolumeCompare ? kVolumeCompareOrder
                       : context.edition.isFaltrumEdition()  ? kFaltrumOrder
                                                             : kUsualOrder;
  // The places before `place` are final, so a move shifts only buttons behind them. From 1, 2, 3
  // and so on, the usual order first takes button 2 from index 1 to index 0, which leaves 2, 1, 3.
  // A button already in its place is not touched.
  for (int place = 0; place < kStepCount; ++place) {
    ToolButton* button = getStepButton(order[place]);
    if (m_layout->indexOf(button) == place) continue;
    m_layout->removeWidget(button);
    m_layout->insertWidget(place, button);
  }
}

// Null for a number outside 1 to `kStepCount`, `kNoStep` among them, so callers with an unchecked
// number must test the result.
ToolButton* StepRow::getStepButton(int step) const {
  return step >= 1 && step <= kStepCount ? m_buttons[step - 1] : nullptr;
}

// `isHidden` tells what was asked of the button itself, so the answer also holds while the window
// is not on screen.
bool StepRow::isStepButtonVisible(int step) const {
  return getStepButton(step) && !getStepButton(step)->isHidden();
}

bool StepRow::isStepHighlighted(int step) const {
  return getStepButton(step) && getStepButton(step)->isHighlighted();
}

bool StepRow::isStepDone(int step) const {
  return getStepButton(step) && getStepButton(step)->isSelected();
}

void StepRow::setStepHighlighted(int step, bool highlighted) {
  if (ToolButton* button = getStepButton(step)) highlighted ? button->showOn() : button->refresh();
}

void StepRow::setStepDone(int step, bool approved) {
  ToolButton* button = getStepButton(step);
  if (!button) return;
  button->setSelected(approved);
  refreshStepButton(*button);
}

// A step that is greyed out for lack of something still answers, so that its command can say what
// is missing. None does while the whole row is disabled.
bool StepRow::eventFilter(QObject* watched, QEvent* event) {
  // Disabling the row makes its buttons report disabled too, so the row itself has to be asked
  // first.
  if (event->type() != QEvent::MouseButtonPress || !isEnabled()) return false;
  for (int step = 1; step <= kStepCount; ++step) {
    // An enabled button is passed over: its `clicked` already reports the step, which would
    // otherwise be sent twice.
    if (getStepButton(step) != watched || getStepButton(step)->isEnabled()) continue;
    emit stepClicked(step);
    return true;
  }
  return false;
}
