/*
 * Builds the toolbar's widgets once and then keeps their pictures, visibility and tool tips in
 * step with the document. The constructor creates the controls, lays them out, hands the right end
 * to `ToolbarOverflow` and connects the clicks last, as each stage uses what the one before has
 * made. From then on `updateForState` reads one `StepContext`, sets visibility and toggles from
 * it, and ends with the tool tips. Clicks run a command, call the storage or the window, or open a
 * popup whose chosen action runs once it has closed. `m_saving`, `m_buttonsEnabled` and
 * `m_undoRedoHidden` carry state from one refresh to the next.
 */
#include "mainwindow/steps/top_toolbar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QToolTip>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "controls/click_label.h"
#include "controls/tool_button.h"
#include "mainwindow/steps/step_pictures.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/step_rules.h"
#include "mainwindow/steps/step_tool_tips.h"
#include "mainwindow/steps/toolbar_overflow.h"
#include "planning/application_services.h"
#include "planning/case/case_options.h"
#include "planning/case/case_session.h"
#include "planning/case/case_status.h"
#include "planning/commands/command_router.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"

namespace {

using enum oxaGuiCommand;

constexpr QSize kSquare(31, 31);
constexpr QSize kWide(40, 31);
// The value of `m_nSliceViewMode` at which `btnSurfMethod` is drawn as switched on; any other
// value draws it off.
constexpr int kAlongActiveObject = 2;
// The time between two changes of picture, so a full round of plain and lit takes 1200 ms.
constexpr int kBlinkMilliseconds = 600;

// The class name as selector confines the gradient to the strip itself; a rule without one would
// pass on to the child labels and buttons.
constexpr char kStyleSheet[] =
    "TopToolbar { background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 #E8E8E9, "
    "stop:0.14 #DEE0E1, stop:0.26 #D8D9DB, stop:0.47 #D5D6D7, stop:0.69 #D1D3D4, "
    "stop:1 #D1D3D4); }";

ToolButton* addButton(QWidget* parent, const char* name, const ButtonPictures& pictures,
                      QSize size) {
  auto* button = new ToolButton(parent);
  button->setObjectName(name);
  button->setImages(pictures.highlighted, pictures.plain, size);
  return button;
}

// For buttons with a single picture: the highlighted and the plain state look the same.
ToolButton* addButton(QWidget* parent, const char* name, const QString& picture, QSize size) {
  return addButton(parent, name, ButtonPictures{picture, picture}, size);
}

// A null stands for room that stretches.
QHBoxLayout* makeGroup(std::initializer_list<QWidget*> widgets) {
  // Made without a parent: `addLayout` in `layOut` gives it to the grid, which owns it from then
  // on.
  auto* group = new QHBoxLayout;
  for (QWidget* widget : widgets) {
    if (widget) {
      group->addWidget(widget);
    } else {
      // 20 pixels is only the preferred width: the spacer grows with the window and can shrink to
      // nothing. One at each end, as in {nullptr, a, b, nullptr}, keeps a and b together in the
      // middle.
      group->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
  }
  return group;
}

}  // namespace

TopToolbar::TopToolbar(CTarveluneDoc& doc, const ViewGroup& views, QWidget* parent)
    : QFrame(parent), m_doc(doc), m_menus(doc, views), m_steps(new StepRow(doc, this)) {
  setObjectName("toolbar_oben");
  setMinimumHeight(73);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setStyleSheet(kStyleSheet);
  connect(&m_saveBlink, &QTimer::timeout, this, [this] {
    // Every change of the picture composes the whole window anew, the views' pictures with it,
    // which costs a software OpenGL a tenth of a core: not while a question waits, nor unseen.
    const QWidget* shown = window();
    // A skipped tick leaves `m_saveLit` as it was and the timer running, so the blinking goes on
    // by itself once the window is in sight and no dialog is open.
    if (QApplication::activeModalWidget() || !shown->isVisible() || shown->isMinimized()) return;
    m_saveLit = !m_saveLit;
    // The timer is active here, so this call swaps the picture without starting the interval anew.
    setSaveButtonLook(kAnimated);
  });
  // Must come first: `layOut` and the overflow read the pointers in `m_controls`, which are null
  // until this has run.
  createControls();
  layOut();
  // From the right end on; the steps and the buttons before them stay.
  const Controls& c = m_controls;
  m_overflow = new ToolbarOverflow(*this, *c.labelLogo,
                                   {c.btnExit, c.btnSendMessage, c.btnCaseStatus, c.btnRotateMethod,
                                    c.btnMoveMethod, c.btnSurfMethod},
                                   *m_rightGroup);
  // Qt calls the slots of a signal in the order of their connection, so whatever the overflow has
  // connected to these buttons in its constructor runs before these handlers.
  connectControls();
}

// The inherited hint would give the width of all buttons laid out in the row, and the window could
// not become narrower than that. Only the height is taken from it.
QSize TopToolbar::minimumSizeHint() const {
  return {m_overflow->leastWidth(), QFrame::minimumSizeHint().height()};
}

void TopToolbar::createControls() {
  Controls& c = m_controls;
  c.labelLogo = new QLabel(this);
  c.labelLogo->setObjectName("logo");
  c.labelLogo->setPixmap(m_doc.application().getEditionLogo(false));

  c.labelProcessStepsDescription = new QLabel(this);
  c.labelProcessStepsDescription->setObjectName("labelProcessStepsDescription");
  c.labelProcessStepsDescription->setFont(QFont("Verdana"));
  c.labelProcessStepsDescription->setStyleSheet("background: transparent; color:#4f4d4e;");
  c.labelProcessStepsDescription->setAlignment(Qt::AlignCenter);

  // Gets no picture here; `setSaveButtonLook` loads one at the first refresh, and the scaled
  // contents fit it into the 31 by 31 square.
  c.btnSave = new ClickLabel(this);
  c.btnSave->setObjectName("btnSave");
  c.btnSave->setCursor(Qt::PointingHandCursor);
  c.btnSave->setFixedSize(kSquare);
  c.btnSave->setScaledContents(true);

  c.btnHelp = addButton(this, "btnHelp", getToolbarPictures("2"), kSquare);
  c.btnAdvanced = addButton(this, "btnAdvanced", getToolbarPictures("3"), kSquare);
  c.btnPrintScreen = addButton(this, "btn_12", getToolbarPictures("5"), kSquare);
  c.btnUndo = addButton(this, "btnUndo", ":/images/Toolbar-mitte/Button_Undo.png", {32, 27});
  c.btnRedo = addButton(this, "btnRedo", ":/images/Toolbar-mitte/Button_Redo.png", {32, 27});
  c.btnLocked =
      addButton(this, "btnLocked", ":/images/Toolbar-oben/Button_locked_off.png", kSquare);
  c.btnSurfMethod = addButton(this, "btnSurfMethod", getToolbarPictures("P8"), kWide);
  c.btnMoveMethod = addButton(this, "btnMoveMethod", getToolbarPictures("P9"), kWide);
  c.btnRotateMethod = addButton(this, "btnRotateMethod", getToolbarPictures("P10"), kWide);
  c.btnCaseStatus =
      addButton(this, "btnCaseStatus", getCaseStatusIconPath(kSolved, false), {22, 22});
  c.btnSendMessage =
      addButton(this, "btnSendMessage", ":/images/Toolbar-oben/Button_SendMessage.png", kWide);
  c.btnCreateOrder = addButton(this, "btnCreateOrder", getToolbarPictures("CreateOrder"), kWide);
  c.btnExit = addButton(this, "btnExit", ":/images/Toolbar-oben/Button_4_off.png", kSquare);
}

void TopToolbar::layOut() {
  const Controls& c = m_controls;
  // Passing `this` installs the grid as the toolbar's layout, which `addBesideSteps` relies on
  // when it casts `layout()` back to a grid.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 0, 4, 0);
  grid->setSpacing(0);
  grid->addWidget(c.labelLogo, 0, 0, 2, 1, Qt::AlignCenter);
  grid->addWidget(c.labelProcessStepsDescription, 0, 2, Qt::AlignBottom);
  grid->setRowStretch(0, 1);
  grid->setRowStretch(1, 2);

  // These two groups are kept as members because they change later: `addBesideSteps` inserts into
  // the first, and the overflow works on the second.
  m_stepGroup = makeGroup({nullptr, c.btnLocked, m_steps, c.btnCreateOrder, nullptr});
  m_rightGroup =
      makeGroup({nullptr, c.btnCaseStatus, nullptr, c.btnSendMessage, nullptr, c.btnExit});
  const std::pair<QHBoxLayout*, int> groups[] = {
      {makeGroup({nullptr, c.btnSave, c.btnHelp, c.btnAdvanced, c.btnPrintScreen, c.btnUndo,
                  c.btnRedo, nullptr}),
       1},
      {m_stepGroup, 2},
      {makeGroup({nullptr, c.btnSurfMethod, c.btnMoveMethod, c.btnRotateMethod, nullptr}), 1},
      {m_rightGroup, 1},
  };
  // `column` is raised only after both uses, so the four groups take columns 1 to 4 with stretches
  // 1, 2, 1 and 1. The steps thus stand in column 2, right under the description, and are given
  // two of five shares of the stretch.
  for (int column = 1; const auto& [group, stretch] : groups) {
    grid->addLayout(group, 1, column, Qt::AlignTop);
    grid->setColumnStretch(column++, stretch);
  }
}

void TopToolbar::addBesideSteps(QWidget* tools) {
  // At first the group holds a spacer, the lock button, the steps, the order button and a spacer.
  // The steps have index 2, so the tools go in at 3, ahead of the order button; a second call
  // would put its tools ahead of the first ones.
  m_stepGroup->insertWidget(m_stepGroup->indexOf(m_steps) + 1, tools, 0, Qt::AlignVCenter);
  // The line above the steps may be wider than they are, with the tools or without.
  m_overflow->addMovable(*tools, [this] {
    // Row 0, column 2 holds `labelProcessStepsDescription`. Its item counts as empty while the
    // label is hidden, and the line then claims no width.
    const QLayoutItem* line = static_cast<QGridLayout*>(layout())->itemAtPosition(0, 2);
    return line->isEmpty() ? 0 : line->minimumSize().width();
  });
}

void TopToolbar::connectControls() {
  const Controls& c = m_controls;
  const auto onClick = [this](ToolButton* button, auto action) {
    connect(button, &ToolButton::clicked, this, action);
  };
  // The helpers may capture by reference, as they are called only inside this method. The slots
  // they connect outlive it and so hold the button, kind or command by value.
  const auto opens = [&](ToolButton* button, mainMenu::Kind kind) {
    onClick(button, [this, button, kind] { showPopup(kind, button); });
  };
  const auto runs = [&](ToolButton* button, oxaGuiCommand command) {
    onClick(button, [this, command] { m_doc.runGuiCommand(command); });
  };

  connect(c.btnSave, &ClickLabel::clicked, this, &TopToolbar::btnSaveSlot);
  opens(c.btnHelp, mainMenu::kHelp);
  opens(c.btnAdvanced, mainMenu::kAdvanced);
  opens(c.btnPrintScreen, mainMenu::kPrintScreen);
  opens(c.btnCaseStatus, mainMenu::kCaseStatus);
  runs(c.btnUndo, Undo);
  runs(c.btnRedo, Redo);
  runs(c.btnSurfMethod, SurfAlongImplant);
  runs(c.btnMoveMethod, MoveAlongMainAxis);
  runs(c.btnRotateMethod, RotateAroundAbuAxis);
  runs(c.btnSendMessage, ExportSendMessage);
  runs(c.btnCreateOrder, ExportCreatePO);
  onClick(c.btnLocked, [this] { m_doc.storage().saveAsNewVersion(); });
  onClick(c.btnExit, [this] { m_doc.window().close(); });
  // `eventFilter` casts what it watches to a widget and takes anything but `btnRedo` for undo, so
  // it must be installed on these two buttons only.
  c.btnUndo->installEventFilter(this);
  c.btnRedo->installEventFilter(this);
}

void TopToolbar::updateForState() {
  const StepContext context = readStepContext(m_doc);
  updateCommonButtons(context);
  // Has to run before `refreshStepButtons`, which asks the row which steps are done and whether
  // the plus button is visible.
  m_steps->updateForState(context);
  updateMethodButtons(context);
  updateUndoRedoBtns();
  refreshStepButtons();
}

// Collects everything the texts depend on in a `ToolTipSituation` and lets `getToolbarToolTips`
// word them. It reads a `StepContext` of its own, so that it can also be called without
// `updateForState`.
void TopToolbar::refreshStepButtons() {
  CaseSession& session = m_doc.session();
  const CaseOptions& options = session.options();
  ToolTipSituation s;
  s.context = readStepContext(m_doc);
  s.sliceViewMode = options.m_nSliceViewMode;
  s.panoramaShown = m_doc.sliceViews().getPanoramaView() != nullptr;
  s.moveAlongMainAxis = options.m_bMoveAlongMainAxis;
  s.rotateAroundAbuAxis = options.m_bRotateAroundAbuAxis;
  const ON_Layer* version = session.model().peekCurrentVersionLayer();
  QString exported;
  // Without a version layer the version counts as exported. With one, the "export" attribute must
  // be there and hold text; an empty one counts as not exported.
  s.versionExported =
      !version || (getStringAttribute(version, exported, "export") && !exported.isEmpty());
  s.caseDamaged = m_doc.storage().isDamaged();
  s.caseStatus = getCaseStatus(session);
  s.caseStatusComment = getCaseStatusComment(session);
  s.lastCaseStatusUser = getLastCaseStatusUser(session);
  for (int step = 1; step <= kStepCount; ++step) {
    if (m_steps->isStepDone(step)) s.approvedSteps.insert(step);
  }
  s.plusVisible = m_steps->isStepButtonVisible(kPlusStep);
  s.buttonsEnabled = m_buttonsEnabled;

  const ToolbarToolTips tips = getToolbarToolTips(s);
  const Controls& c = m_controls;
  const auto tip = [](const char* text) {
    return QCoreApplication::translate("ToolbarTop_Tooltip", text);
  };
  c.btnSave->setToolTip(tips.save);
  c.btnHelp->setToolTip(tip("Help options"));
  c.btnAdvanced->setToolTip(tip("Advanced options"));
  c.btnPrintScreen->setToolTip(tip("Photos & Notes"));
  c.btnSurfMethod->setToolTip(tips.surfMethod);
  c.btnMoveMethod->setToolTip(tips.moveMethod);
  c.btnRotateMethod->setToolTip(tips.rotateMethod);
  c.btnExit->setToolTip(tip("Exit program"));
  m_overflow->arrow().setToolTip(tip("More buttons"));
  c.labelProcessStepsDescription->setText(tips.description);
  c.btnLocked->setToolTip(tips.locked);
  c.btnCaseStatus->setToolTip(tips.caseStatus);
  c.btnSendMessage->setToolTip(tips.sendMessage);
  c.btnCreateOrder->setToolTip(tips.createOrder);
  for (const auto& [step, text] : tips.steps) {
    // A step may have a tip but no button in the row; its text is then dropped.
    if (ToolButton* button = m_steps->getStepButton(step)) button->setToolTip(text);
  }
  // An optional with three meanings: true and false set the button, while an empty one leaves its
  // state as it is.
  if (tips.templateEnabled) {
    if (ToolButton* button = m_steps->getStepButton(kTemplateStep)) {
      button->setEnabled(*tips.templateEnabled);
    }
  }
}

void TopToolbar::updateCommonButtons(const StepContext& context) {
  const Controls& c = m_controls;
  // `kViewingMode` is treated as having no case, though a volume may be loaded in it; that pairing
  // is what sets the save button blinking.
  const bool hasCase = context.editState != kViewingMode;
  c.btnSave->setVisible(!context.viewOnly);
  // It beckons while there is a volume that would be lost.
  if (!m_saving) setSaveButtonLook(!hasCase && context.hasVolume ? kAnimated : kStill);
  // A menu without entries has its button hidden, so that no click opens an empty popup.
  c.btnHelp->setVisible(!m_menus.entries(mainMenu::kHelp).empty());
  c.btnPrintScreen->setVisible(!m_menus.entries(mainMenu::kPrintScreen).empty());
  c.btnAdvanced->setVisible(hasCase);
  c.labelProcessStepsDescription->setVisible(hasCase);
  c.btnLocked->setVisible(context.editState == kReadOnlyMode);
  c.btnSendMessage->setVisible(hasCase && context.edition.isTravexEdition() &&
                               m_doc.commands().has(ExportSendMessage));
  c.btnExit->setVisible(!(context.hasPrentixData && usesPlanningSteps(context.processType)));
  c.btnCreateOrder->setVisible(hasCase && !usesPlanningSteps(context.processType) &&
                               context.purchaseOrderSetting &&
                               m_doc.commands().has(ExportCreatePO));

  c.btnCaseStatus->hide();
  if (!hasCase) return;
  // An empty path leaves the button with the picture it already has.
  const QString status = getCaseStatusIconPath(getCaseStatus(m_doc.session()), false);
  if (!status.isEmpty()) c.btnCaseStatus->setImages(status, status, c.btnCaseStatus->iconSize());
}

// Being offered depends on the mode, process type and edition. In `kEditingMode`, for example,
// `kVolumeCompare` is offered only the move button and `kSurfaceBasedDesign` none of the three.
void TopToolbar::updateMethodButtons(const StepContext& context) {
  const int type = context.processType;
  const bool editing = context.editState == kEditingMode;
  const bool surfacesOnly = type == kSurfaceExtraction || type == kSurfaceBasedDesign;
  const CaseOptions& options = m_doc.session().options();
  // Takes only the three commands that `getMethodButton` knows, as the pointer is used unchecked.
  // The toggle is set on a hidden button too, so it is right when the button appears.
  const auto update = [this](oxaGuiCommand command, bool offered, bool on) {
    ToolButton* button = getMethodButton(command);
    button->setVisible(offered && m_doc.commands().has(command));
    button->ToggledButtonSlot(on);
  };
  // Offered in read-only mode as well, while the two below need `kEditingMode`.
  update(SurfAlongImplant,
         context.editState != kViewingMode && !surfacesOnly && type != kVolumeCompare,
         options.m_nSliceViewMode == kAlongActiveObject);
  update(MoveAlongMainAxis, editing && !surfacesOnly, options.m_bMoveAlongMainAxis);
  update(RotateAroundAbuAxis,
         editing && (type == kPlanningWithBrick || type == kPlanningWithModel) &&
             !context.edition.isFaltrumEdition(),
         options.m_bRotateAroundAbuAxis);
}

ToolButton* TopToolbar::getMethodButton(oxaGuiCommand command) const {
  return command == SurfAlongImplant      ? m_controls.btnSurfMethod
         : command == MoveAlongMainAxis   ? m_controls.btnMoveMethod
         : command == RotateAroundAbuAxis ? m_controls.btnRotateMethod
                                          : nullptr;
}

void TopToolbar::updateUndoRedoBtns() {
  const QUndoStack& stack = m_doc.workflow().getUndoStack();
  const bool shown = m_doc.session().activeMode() != kViewingMode && !m_undoRedoHidden;
  m_controls.btnUndo->setVisible(shown);
  m_controls.btnRedo->setVisible(shown);
  m_controls.btnUndo->setEnabled(stack.canUndo());
  m_controls.btnRedo->setEnabled(stack.canRedo());
}

void TopToolbar::setButtonsEnabled(bool enabled, bool hideUndoRedo) {
  // Both values are stored because later refreshes read them: the first goes into the tool tips,
  // the second keeps undo and redo hidden until a call leaves `hideUndoRedo` false.
  m_buttonsEnabled = enabled;
  m_undoRedoHidden = hideUndoRedo;
  // Those moved aside too, which take it along when they come back.
  for (QWidget* parent :
       {static_cast<QWidget*>(this), static_cast<QWidget*>(&m_overflow->strip())}) {
    // Direct children are enough: Qt disables whatever lies inside a disabled widget, and on
    // enabling, an inner widget that was switched off by itself stays off.
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      child->setEnabled(enabled);
  }
  // Must follow the loop, which has just set undo and redo to `enabled` like the rest. With
  // `enabled` false and one entry to undo, `btnUndo` ends up enabled and `btnRedo` disabled.
  updateUndoRedoBtns();
}

void TopToolbar::setSaveButtonLook(SaveLook look) {
  // A running timer is left alone. Refreshes ask for `kAnimated` again and again, and each start
  // would begin the 600 ms anew, so that frequent refreshes could hold up the blinking.
  if (look != kAnimated) {
    m_saveBlink.stop();
  } else if (!m_saveBlink.isActive()) {
    m_saveBlink.start(kBlinkMilliseconds);
  }
  const ButtonPictures pictures = getToolbarPictures("Save");
  // The unlit half of the blinking shares the plain picture with `kStill`. As `m_saveLit` starts
  // false, the first animation shows the plain picture for 600 ms before the lit one.
  const QString path = look == kAnimated && m_saveLit
                           ? ":/images/Toolbar-oben/Button_Save_Animation.gif"
                       : look == kPressed ? pictures.highlighted
                                          : pictures.plain;
  m_controls.btnSave->setPixmap(QPixmap(path));
}

void TopToolbar::btnSaveSlot() {
  // Events can still arrive while the menu or the save is at work; a second click then finds the
  // flag set and returns at once.
  if (std::exchange(m_saving, true)) return;
  if (m_doc.session().activeMode() == kViewingMode) {
    setSaveButtonLook(kStill);
    m_doc.storage().saveCase();
  } else {
    setSaveButtonLook(kPressed);
    const auto chosen = m_menus.showPopup(mainMenu::kSave);
    setSaveButtonLook(kStill);
    // Empty when the menu was closed without a choice. Otherwise the action runs with the menu
    // gone and the button no longer drawn as pressed.
    if (chosen) chosen();
  }
  // Cleared before the refresh, because `updateCommonButtons` leaves the look alone while it is
  // set: after a cancelled first save the button would not go back to blinking.
  m_saving = false;
  updateForState();
}

void TopToolbar::showPopup(mainMenu::Kind kind, ToolButton* button) {
  button->showOn();
  const auto chosen = m_menus.showPopup(kind);
  button->showOff();
  // Runs after `showOff`, so the button does not stay lit through a long action.
  if (chosen) chosen();
  // Reached without a choice too: opening and closing the status popup is enough to bring up the
  // help.
  if (kind == mainMenu::kCaseStatus && !m_doc.workflow().isProcessType(kVolumeCompare)) {
    m_doc.help().showHelpIfEnabled(CaseStatus);
  }
}

QString TopToolbar::getUndoToolTip(bool redo) const {
  const QUndoStack& stack = m_doc.workflow().getUndoStack();
  // An empty text makes `QToolTip::showText` hide the tip, so nothing is announced when the stack
  // has no such step.
  if (redo ? !stack.canRedo() : !stack.canUndo()) return {};
  // The German words bring their own separator.
  const QString blank = m_doc.application().languageCode() == "de" ? "" : " ";
  return redo ? QCoreApplication::translate("Undo", "Redo") + blank + stack.redoText()
              : QCoreApplication::translate("Undo", "Undo") + blank + stack.undoText();
}

// These two tips come up at once, and again after each click, to say what the next one would do.
bool TopToolbar::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Enter && type != QEvent::MouseButtonRelease && type != QEvent::ToolTip)
    return false;
  if (!m_doc.session().options().m_bShowToolTips) return false;

  auto* button = static_cast<QWidget*>(watched);
  const auto show = [this, button] {
    QToolTip::showText(QCursor::pos(), getUndoToolTip(button == m_controls.btnRedo), button);
  };
  // The filter sees the mouse release before the button does, when the command has not run and the
  // stack still names the old step. Queued, the text is built after the click has been handled.
  // With `this` as context, the call is dropped if the toolbar is gone by then.
  QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
  return false;
}
