/*
 * Shows the progress of a fit, then its result, with optional settings for running it again. The
 * box does no fitting itself: it emits signals for stop, restart and level changes, and its owner
 * reports back through OnFitFinished and the setters. setState decides which groups are visible
 * for Calculating, Terminating and Finished, and resizes the box to match. Showing or resizing the
 * box may move it, and if needed narrow it, so that it covers as few as possible of the controls
 * in the owner's window. That search resizes the box itself, so a flag keeps it from starting
 * again from within.
 */
#include "dialogs/registration/fit_control_dialog.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <algorithm>

#include "controls/dialog_placement.h"

namespace {

// The texts come from three contexts: "FitControl" for the form, "Dlg_FitControl" for the running
// box and "Message_FitFinish" for the results.
QString translated(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

QString form(const char* text) { return translated("FitControl", text); }

// Copies the font of `from` to all the listed widgets at 15 pixels, so they share its family and
// style as well as the size.
void setPixelFont(QWidget* from, std::initializer_list<QWidget*> to) {
  QFont font = from->font();
  font.setPixelSize(15);
  for (QWidget* widget : to) widget->setFont(font);
}

}  // namespace

// The widgets must be built before they are connected, and the texts loaded before setState, which
// puts the title on the progress group.
DlgFitControl::DlgFitControl(QWidget* parent) : QDialog(parent) {
  build();
  // The spin box also emits valueChanged when code sets it. The flag holds such changes back, so
  // levelEdited stands for an edit by the user.
  connect(m_levelBox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int level) {
    if (!m_settingLevel) emit levelEdited(level);
  });
  connect(m_restartButton, &QPushButton::clicked, this, [this] {
    if (m_state == State::Finished) emit restartRequested();
  });
  connect(m_advancedButton, &QPushButton::toggled, this, &DlgFitControl::onAdvancedButtonToggled);
  // Stopping is a request: the box stays in Terminating until OnFitFinished arrives. The check on
  // the state ignores a click that comes when no calculation is running.
  connect(m_stopButton, &QPushButton::clicked, this, [this] {
    if (m_state != State::Calculating) return;
    emit canceled();
    setState(State::Terminating);
  });
  connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_acceptButton, &QPushButton::clicked, this, &QDialog::accept);

  m_calculatingTitle = translated("Dlg_FitControl", "Calculation in progress");
  m_successText =
      translated("Message_FitFinish",
                 "The Software optimized the position of the object. Please check the new "
                 "position and approve if appropriate.");
  m_canceledText =
      translated("Message_FitFinish",
                 "Calculation was canceled. Please move the object and/or change the level "
                 "value and restart the calculation.");
  m_failedText =
      translated("Message_FitFinish",
                 "The calculation found no better position. Please move the object and/or "
                 "change the level value and restart the calculation.");
  m_retryText = translated("Message_FitFinish",
                           "Please move the object and/or change the level value and restart the "
                           "calculation.");
  m_progressGroup->setTitle(m_calculatingTitle);
  m_restartButton->setText(translated("Dlg_FitControl", "Restart calculation"));
  m_stopButton->setText(translated("Dlg_FitControl", "Stop Calculation"));
  m_resultText->setText(m_successText);

  // The title bar loses its close, minimise, maximise and system menu controls, and the box stays
  // above other windows.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) &
                 ~(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint));
  setState(State::Calculating);
  // The label is found by its object name, so that must stay the same as in buildDetailsGroup.
  setPixelFont(m_resultText, {m_resultText, findChild<QLabel*>("label")});
  setPixelFont(m_resultGroup, {m_resultGroup, m_detailsGroup, m_progressGroup});
  setPixelFont(m_advancedButton, {m_advancedButton, m_stopButton, m_acceptButton, m_cancelButton});
  setPixelFont(m_levelBox, {m_levelBox});
}

void DlgFitControl::build() {
  setObjectName("FitControl");
  resize(364, 474);
  setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
  setSizeGripEnabled(false);
  setWindowTitle(form("Calculate a better Object Position"));
  // Narrow while it calculates, the window had its title cut in the middle.
  setMinimumWidth(widthForWholeTitle(*this));

  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setSpacing(5);
  grid->setContentsMargins(5, 5, 5, 5);

  // The row numbers decide the order on screen, not the order of these calls: progress in row 1,
  // results in row 3, advanced options in row 5.
  grid->addWidget(buildResultGroup(), 3, 0);
  grid->addWidget(buildProgressGroup(), 1, 0);
  grid->addWidget(buildDetailsGroup(), 5, 0);
  auto* acceptAndLock = new QPushButton(form("Accept and Lock"), this);
  acceptAndLock->setObjectName("acceptAndLockButton");
  acceptAndLock->hide();
  grid->addWidget(acceptAndLock, 6, 0);
}

// The result's text with Cancel, Accept and Advanced below it.
QGroupBox* DlgFitControl::buildResultGroup() {
  m_resultGroup = new QGroupBox(form("Results"), this);
  m_resultGroup->setObjectName("resultGroupBox");
  m_resultGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_resultGroup->setMinimumSize(200, 0);
  auto* resultForm = new QFormLayout(m_resultGroup);
  resultForm->setObjectName("formLayout_2");
  m_resultText = new QLabel(m_resultGroup);
  m_resultText->setObjectName("plainTextEdit");
  m_resultText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // With wrapping, the text grows taller as the box gets narrower, which is why sizeAt asks for
  // the height at each width.
  m_resultText->setWordWrap(true);
  resultForm->addRow(m_resultText);
  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("horizontalLayout");
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  m_cancelButton = new QPushButton(form("Cancel"), m_resultGroup);
  m_cancelButton->setObjectName("cancelButton");
  m_acceptButton = new QPushButton(form("Accept"), m_resultGroup);
  m_acceptButton->setObjectName("acceptButton");
  m_advancedButton = new QPushButton(form("Advanced"), m_resultGroup);
  m_advancedButton->setObjectName("advancedButton");
  m_advancedButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  m_advancedButton->setCheckable(true);
  for (QPushButton* button : {m_cancelButton, m_acceptButton, m_advancedButton})
    buttons->addWidget(button);
  resultForm->addRow(buttons);
  return m_resultGroup;
}

QGroupBox* DlgFitControl::buildProgressGroup() {
  m_progressGroup = new QGroupBox(form("Calculation in progress"), this);
  m_progressGroup->setObjectName("progressGroup");
  m_progressGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* progressForm = new QFormLayout(m_progressGroup);
  progressForm->setObjectName("formLayout_3");
  auto* progressRow = new QHBoxLayout;
  progressRow->setObjectName("horizontalLayout_2");
  // Kept so that setNarrow can turn the row into a column; its direction also tells which
  // arrangement is in force.
  m_progressRow = progressRow;
  m_progressBar = new QProgressBar(m_progressGroup);
  m_progressBar->setObjectName("progressBar");
  m_progressBar->setMinimumSize(175, 0);
  m_progressBar->setValue(24);
  m_stopButton = new QPushButton(form("Stop Calculation"), m_progressGroup);
  m_stopButton->setObjectName("stopCalculationButton");
  m_stopButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  progressRow->addWidget(m_progressBar);
  // Under the bar, where the box is narrowed to that, it stands at the bar's right end.
  progressRow->addWidget(m_stopButton, 0, Qt::AlignRight);
  progressForm->addRow(progressRow);
  return m_progressGroup;
}

// The threshold of the fit and the restart with it.
QGroupBox* DlgFitControl::buildDetailsGroup() {
  m_detailsGroup = new QGroupBox(form("Advanced Options"), this);
  m_detailsGroup->setObjectName("detailsgroup");
  m_detailsGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_detailsGroup->setMinimumSize(200, 0);
  m_detailsGroup->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* details = new QGridLayout(m_detailsGroup);
  details->setObjectName("gridLayout_2");
  // Only the left margin is replaced; the other three stay as the style gives them.
  const QMargins margins = details->contentsMargins();
  details->setContentsMargins(15, margins.top(), margins.right(), margins.bottom());
  auto* label = new QLabel(form("Threshold for calculation"), m_detailsGroup);
  label->setObjectName("label");
  QFont small = label->font();
  small.setPointSize(11);
  label->setFont(small);
  m_levelBox = new QSpinBox(m_detailsGroup);
  m_levelBox->setObjectName("spinBox");
  m_levelBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_levelBox->setLayoutDirection(Qt::LeftToRight);
  label->setBuddy(m_levelBox);
  // The largest movement is reported but not shown, as is locking on accepting.
  auto* movement = new QLabel(form("Maximum movement"), m_detailsGroup);
  movement->setObjectName("infotext");
  movement->setFont(small);
  movement->hide();
  m_restartButton = new QPushButton(form("Restart calculation"), m_detailsGroup);
  m_restartButton->setObjectName("restartCalculationButton");
  m_restartButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Must be set before arrangeDetails, which places the widgets through it.
  m_detailsGrid = details;
  arrangeDetails(false);
  return m_detailsGroup;
}

// Places the four widgets of the options. Wide, the label and level box share row 0, the movement
// text is in row 1 and the restart button in row 2, column 1. Narrow, they take rows 0 to 3 of
// column 0.
void DlgFitControl::arrangeDetails(bool narrow) {
  auto* label = m_detailsGroup->findChild<QLabel*>("label");
  auto* movement = m_detailsGroup->findChild<QLabel*>("infotext");
  const auto place = [this](QWidget* widget, int row, int column) {
    // Each widget is taken out before it is added at its new cell, so the grid holds one entry for
    // it. On the first call there is nothing to take out, which does no harm.
    m_detailsGrid->removeWidget(widget);
    m_detailsGrid->addWidget(widget, row, column);
  };
  // Narrow, each under the other in one column.
  place(label, 0, 0);
  place(m_levelBox, narrow ? 1 : 0, narrow ? 0 : 1);
  place(movement, narrow ? 2 : 1, 0);
  place(m_restartButton, narrow ? 3 : 2, narrow ? 0 : 1);
  // The empty alignment undoes the right alignment of the narrow form and lets the button follow
  // its own size policy.
  m_detailsGrid->setAlignment(m_restartButton, narrow ? Qt::AlignRight : Qt::Alignment());
}

// Switches the visible groups and enabled buttons to the given state, then fits the box to what is
// left. On a visible box the change of size can lead through resizeEvent to a new placement.
void DlgFitControl::setState(State state) {
  m_state = state;
  switch (state) {
    case State::Calculating: {
      // Unchecked quietly: its toggle would bring the finished layout back.
      const QSignalBlocker quiet(m_advancedButton);
      m_advancedButton->setChecked(false);
      m_stopButton->setEnabled(true);
      m_progressGroup->setTitle(m_calculatingTitle);
      m_detailsGroup->hide();
      m_resultGroup->hide();
      m_progressGroup->show();
      m_progressBar->show();
      // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
      m_progressBar->setRange(0, 0);
      break;
    }
    case State::Terminating:
      // A second stop cannot be requested while the first is pending; Calculating and Finished
      // enable the button again.
      m_stopButton->setEnabled(false);
      m_progressGroup->setTitle(translated("Dlg_FitControl", "Terminating..."));
      break;
    // The options group is left as it is, since its visibility follows the Advanced button.
    case State::Finished:
      m_stopButton->setEnabled(true);
      m_progressGroup->setTitle(m_calculatingTitle);
      // A real range ends the busy indicator before the bar is hidden.
      m_progressBar->setRange(0, 1);
      m_progressBar->hide();
      m_progressBar->reset();
      m_progressGroup->hide();
      m_resultGroup->show();
      break;
  }
  adjustSize();
  update();
}

// Looks for a place in steps and stops at the first that covers no control: the wide form as it
// is, then the wide form at smaller widths, then the stacked form. Without a parent there is no
// window to keep clear of, and the box stays where it is.
void DlgFitControl::placeClear() {
  const QWidget* owner = parentWidget();
  if (!owner || m_placing) return;
  // Resized here, it would be placed anew from within.
  const QScopedValueRollback placing(m_placing, true);
  const QWidget& window = *owner->window();
  // Each search starts from the wide form, so a box stacked earlier can widen again once there is
  // room.
  setNarrow(false);
  placeClearOfControls(*this, window);
  if (!coversControls(*this, window)) return;
  // On a small screen the whole title gives way first, then the rows of the bar and Stop and of
  // the threshold: a box as wide as they finds no place between the controls that the user waits
  // to use.
  setMinimumWidth(0);
  const std::size_t wide = placeAtOneOf(*this, window, narrowerSizes());
  if (wide == 0) return;
  // Remembered because the stacked attempt below changes the size.
  const QSize wideSize = size();
  setNarrow(true);
  // Stacking is kept only if it covers fewer controls. With 2 covered when wide, 1 when stacked
  // keeps the stacked form, while 2 goes back to the wide one.
  if (placeAtOneOf(*this, window, narrowerSizes()) < wide) return;
  // No place stands clear, and the stacked rows, taller, cover no fewer controls.
  setNarrow(false);
  placeAtOneOf(*this, window, {wideSize});
}

// Changes both the progress row and the options together. When the direction is already right it
// returns early and leaves the layouts and the size alone.
void DlgFitControl::setNarrow(bool narrow) {
  const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (m_progressRow->direction() == direction) return;
  m_progressRow->setDirection(direction);
  arrangeDetails(narrow);
  // The layouts above the rows keep their sizes of before until they are told.
  measureAnew(*this);
  // Never narrower than what it holds now needs.
  if (const int least = leastWidth(); width() < least) resize(sizeAt(least));
}

// Gives the smallest width at which no visible group is squeezed. If the layout asks for 210 but a
// group needs 240, the margins of 5 on each side make it 250. Hidden groups do not count, so the
// result depends on the state.
int DlgFitControl::leastWidth() const {
  // The form's floor of the groups' widths stands in for their own least widths in the box's
  // layout, and below those their buttons are squeezed.
  const QMargins margins = layout()->contentsMargins();
  int least = minimumSizeHint().width();
  for (const QGroupBox* group : {m_resultGroup, m_progressGroup, m_detailsGroup}) {
    if (!group->isHidden())
      least = std::max(least, group->minimumSizeHint().width() + margins.left() + margins.right());
  }
  return least;
}

// The height that goes with a width, but not less than the layout's minimum.
QSize DlgFitControl::sizeAt(int width) const {
  const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
  return {width, std::max(height, minimumSizeHint().height())};
}

// Lists sizes from the present or preferred width, whichever is larger, down to the least. From
// 364 with a least width of 345 the widths are 364, 356, 348 and 345. The least width is added
// after the loop, so the list has at least one size and does not hold that width twice.
std::vector<QSize> DlgFitControl::narrowerSizes() const {
  const int least = leastWidth();
  std::vector<QSize> sizes;
  // A few pixels at a time: each takes a search for a place.
  constexpr int kStep = 8;
  for (int at = std::max(width(), sizeHint().width()); at > least; at -= kStep)
    sizes.push_back(sizeAt(at));
  sizes.push_back(sizeAt(least));
  return sizes;
}

// Placed before the base class handles the event, and again on every show, as the owner's window
// may have changed in between.
void DlgFitControl::showEvent(QShowEvent* event) {
  placeClear();
  QDialog::showEvent(event);
}

// Places the box again only if it is visible and its new size covers a control. Resizes made by
// placeClear itself also arrive here, and m_placing turns them away.
void DlgFitControl::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A layout of another size, or one that settles after the box has shown.
  const QWidget* owner = parentWidget();
  if (isVisible() && owner && coversControls(*this, *owner->window())) placeClear();
}

// Chooses the result text and moves to Finished. A successful fit shows its reason or the standard
// text, even after a stop. A failure after a stop shows the cancelled text and drops the reason.
// Otherwise a reason such as "X" is shown alone if `whole` is set, and as "X" followed by the
// retry advice if not.
void DlgFitControl::OnFitFinished(bool fitOK, const QString& reason, bool whole) {
  // A fit that ends on its own without a result was not cancelled by anyone.
  m_resultText->setText(fitOK ? (reason.isEmpty() ? m_successText : reason)
                        : m_state == State::Terminating ? m_canceledText
                        : reason.isEmpty()              ? m_failedText
                        : whole                         ? reason
                                                        : reason + ' ' + m_retryText);
  m_progressBar->setRange(0, 1);
  // Comes after the text is chosen: the choice needs the old state, and the box is sized to the
  // new text here.
  setState(State::Finished);
}

void DlgFitControl::setValue(int position) { m_progressBar->setValue(position); }

// Sets the level without emitting levelEdited. The spin box clamps the value to its range, so
// setLevelRange has to come first for a level outside the present range.
void DlgFitControl::setThreshholdValue(int level) {
  m_settingLevel = true;
  m_levelBox->setValue(level);
  m_settingLevel = false;
}

// A new range can clamp the current level and so change it; the flag keeps that from being
// reported as an edit. A step of 0 or less becomes 1.
void DlgFitControl::setLevelRange(int lowest, int highest, int step) {
  m_settingLevel = true;
  m_levelBox->setRange(lowest, highest);
  m_levelBox->setSingleStep(std::max(1, step));
  m_settingLevel = false;
}

int DlgFitControl::level() const { return m_levelBox->value(); }

QString DlgFitControl::resultText() const { return m_resultText->text(); }

// Asks whether the group itself was hidden, not isVisible, which would also be false while the
// whole dialog is not on screen.
bool DlgFitControl::areAdvancedOptionsShown() const { return !m_detailsGroup->isHidden(); }

// Showing the options just needs the box fitted again. Hiding them goes through setState, which
// restores the finished layout; that is why Calculating unchecks the button with its signals
// blocked.
void DlgFitControl::onAdvancedButtonToggled(bool on) {
  m_detailsGroup->setVisible(on);
  if (!on) {
    setState(State::Finished);
    return;
  }
  adjustSize();
  update();
}
