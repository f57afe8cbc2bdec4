/*
 * Draws the row of entry buttons under a step and turns a click on one into the command it stands
 * for. Each showing works out afresh which entries are offered and which are locked, lays the
 * offered ones out from the left and fits the pictures to the resulting width. Highlights and
 * approvals are stored by step and entry, so they can change while another step is shown and are
 * painted once their own step appears. Buttons are created once and reused for all steps, with the
 * current step deciding their meaning.
 */
#include "mainwindow/steps/process_submenu.h"

#include <QLabel>

#include "controls/tool_button.h"
#include "mainwindow/help/help_texts.h"
#include "mainwindow/steps/step_pictures.h"
#include "mainwindow/steps/step_rules.h"
#include "mainwindow/steps/submenu_entries.h"
#include "planning/account_settings.h"
#include "planning/commands/command_router.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"

namespace {

constexpr int kHeight = 35;
constexpr int kEntrySize = 30;
constexpr int kRim = 3;

QLabel* addPicture(QWidget* parent, const QString& path, int width) {
  auto* label = new QLabel(parent);
  label->setPixmap(QPixmap(path));
  // Lets the background stretch to whatever width the row gets.
  label->setScaledContents(true);
  label->resize(width, kHeight);
  return label;
}

}  // namespace

// The pictures are created before the buttons, so the buttons, being later siblings, lie on top.
// The background has no width until showForStep gives it one.
processSubmenu::processSubmenu(CTarveluneDoc& doc, QWidget* parent)
    : QWidget(parent),
      m_doc(doc),
      m_background(
          addPicture(this, ":/images/Toolbar-oben/Prozessschritte_Untermenue_Background_2.png", 0)),
      m_leftEnd(addPicture(
          this, ":/images/Toolbar-oben/Prozessschritte_Untermenue_Background_1.png", 21)),
      m_rightEnd(addPicture(
          this, ":/images/Toolbar-oben/Prozessschritte_Untermenue_Background_3.png", kRim)) {
  // The row reaches down over the tops of the views, each a window of its own, which the window
  // system puts above whatever the main window draws there: the clicks on the entries' lower
  // halves went to the view. A window of its own, raised above them, takes them.
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  // Comes after the attribute above, since Qt would otherwise turn the parent widgets into native
  // windows as well.
  setAttribute(Qt::WA_NativeWindow);
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    auto* button = m_buttons[entry - 1] = new ToolButton(this);
    button->setImages({}, {}, {28, 25});
    // The step and process type are read at the click, so one connection serves every step. The
    // command is stored before the signal, so a receiver can already ask clickedCommand().
    connect(button, &ToolButton::clicked, this, [this, entry] {
      m_clicked = getSubmenuEntryCommand({m_step, entry}, m_doc.workflow().processType());
      emit btn_clicked(m_clicked);
    });
  }
  hide();
}

// Takes the entries the step rules allow and drops those whose command is not registered.
std::set<int> processSubmenu::offeredEntries(int step) const {
  const StepContext context = readStepContext(m_doc);
  std::set<int> entries = getOfferedEntries(step, context);
  std::erase_if(entries, [&](int entry) {
    return !m_doc.commands().has(getSubmenuEntryCommand({step, entry}, context.processType));
  });
  return entries;
}

void processSubmenu::showForStep(int step) {
  // Showing the same step again, as a toolbar refresh does, keeps the last click.
  if (step != m_step) m_clicked = oxaGuiCommand::NoGuiCommand;
  // Must be set before the loop, because paintEntry takes the step from here.
  m_step = step;
  const std::set<int> offered = offeredEntries(step);
  const std::set<int> locked = getLockedEntries(step, readStepContext(m_doc));
  int x = kRim;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    ToolButton& button = entryButton(entry);
    button.setVisible(offered.contains(entry));
    // isHidden() tells what was set on the button itself; isVisible() would also be false while
    // the row is still hidden. Skipped entries take no width, so no gap is left.
    if (button.isHidden()) continue;
    button.setGeometry(x, kHeight - kEntrySize, kEntrySize, kEntrySize);
    button.setEnabled(!locked.contains(entry));
    QString tip =
        getEntryToolTip({step, entry}, m_doc.workflow().processType(), m_doc.account().edition);
    // The reason, and the way out, where the user looks at the greyed button.
    if (locked.contains(entry)) tip += "<br />" + getHelpText(kHelpVersionLocked, {});
    button.setToolTip(tip);
    paintEntry(entry);
    x += kEntrySize;
  }
  // Three offered entries start at 3, 33 and 63 and leave x at 93: the row becomes 96 wide and the
  // right end sits at 93.
  resize(x + kRim, kHeight);
  m_background->resize(size());
  m_rightEnd->move(x, 0);
  raise();
  show();
}

void processSubmenu::setFlag(std::set<StepPosition>& flags, StepPosition at, bool on) {
  if (on) {
    flags.insert(at);
  } else {
    flags.erase(at);
  }
  // Flags of other steps are only stored. Entry 0 has no button, and entryButton would throw for
  // it.
  if (at.step == m_step && at.entry >= 1) paintEntry(at.entry);
}

void processSubmenu::paintEntry(int entry) {
  const StepPosition at{m_step, entry};
  const ButtonPictures pictures = getEntryPictures(at, m_doc.workflow().processType());
  ToolButton& button = entryButton(entry);
  button.setOnImage(pictures.highlighted);
  button.setOffImage(pictures.plain);
  button.setSelected(m_approved.contains(at));
  // An approved entry is selected, so its highlight is kept in the set but not shown until the
  // approval goes.
  m_highlighted.contains(at) && !button.isSelected() ? button.showOn() : button.refresh();
}
