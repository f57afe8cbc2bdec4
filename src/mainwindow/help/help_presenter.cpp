#include "mainwindow/help/help_presenter.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "controls/click_label.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/help/track_pad_page.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_bar.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/step_rules.h"
#include "mainwindow/steps/step_tool_tips.h"
#include "mainwindow/steps/top_toolbar.h"
#include "mainwindow/view_grid.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_options.h"
#include "planning/case/case_session.h"
#include "planning/case/case_status.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "support/files/platform.h"
#include "views/frames/view_frame.h"
#include "volume/volume_data.h"

namespace {

bool insideAView(const QWidget& widget) {
  for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
    if (qobject_cast<const ViewFrame*>(up)) return true;
  }
  return false;
}

/// Both windows stand this far from the window's right edge, in the room that the views leave.
constexpr int kRightMargin = 30;
constexpr int kInfoTop = 90;
/// Between the help window and the info window, where both would stand on each other.
constexpr int kWindowsApart = 8;

/// The room that the menu bar keeps at its right for the notes folded there: as wide as they, and
/// none while it is hidden, which the bar measures all the same. It makes the bar no higher: the
/// window's views would have less than their least height.
class FoldsRoom : public QWidget {
 public:
  FoldsRoom() { setFixedSize(0, 0); }
  QSize sizeHint() const override { return {isHidden() ? 0 : width(), 0}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

/// What a user clicks or reads off the window's bars and views.
bool isControl(const QWidget& widget) {
  return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
         qobject_cast<const QAbstractSlider*>(&widget) ||
         qobject_cast<const QAbstractSpinBox*>(&widget) ||
         qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const MidToolbarLabel*>(&widget) ||
         qobject_cast<const ClickLabel*>(&widget);
}

}  // namespace

QPoint placeHelpWindow(QSize window, int helpWidth, int posMode) {
  const int y = posMode == 0   ? 90
                : posMode == 1 ? static_cast<int>(std::abs(window.height() * 0.5 + 50))
                               : window.height();
  return {window.width() - kRightMargin - helpWidth, y};
}

std::optional<QPoint> keepHelpClearOf(const QRect& help, QSize window,
                                      const std::vector<QRect>& kept, std::size_t mustKeep) {
  if (kept.empty()) return help.topLeft();
  const QRect& first = kept.front();
  const QRect inside({0, 0}, window);
  const QPoint places[] = {
      help.topLeft(),
      {help.x(), first.bottom() + 1 + kWindowsApart},
      {first.left() - kWindowsApart - help.width(),
       window.height() - kWindowsApart - help.height()},
  };
  const auto count = static_cast<std::ptrdiff_t>(std::min(mustKeep, kept.size()));
  for (const QPoint& place : places) {
    const QRect at(place, help.size());
    if (inside.contains(at) && std::none_of(kept.begin(), kept.begin() + count,
                                            [&](const QRect& area) { return area.intersects(at); }))
      return place;
  }
  return std::nullopt;
}

HelpPresenter::HelpPresenter(CTarveluneDoc& doc, const StepBar& steps, QWidget& window,
                             AnchoredHelpWindow& help, AnchoredHelpWindow& info)
    : m_doc(doc),
      m_steps(steps),
      m_window(window),
      m_help(help),
      m_info(info),
      m_grid(window.findChild<ViewGrid*>()) {
  m_help.setMouseTracking(true);
  m_info.setMouseTracking(true);
  // The step's entries hang down from the toolbar, where both windows stand by default.
  m_help.keepOff(m_steps.submenu());
  m_info.keepOff(m_steps.submenu());
  // Both stand in one column at the right, the help above the info, in the room that the views
  // leave them: a window over a view hides the picture that is worked on.
  m_help.setPlacer([this](const QRect& wanted) { return placeNote(m_help, wanted); });
  m_info.setPlacer([this](const QRect& wanted) { return placeNote(m_info, wanted); });
  // Where the window is too narrow for the column beside the views, the notes fold to their titles
  // beside the menus, which make way for them, and a click opens one over the views.
  if (auto* main = qobject_cast<QMainWindow*>(&m_window)) {
    m_foldsRoom = new FoldsRoom;
    m_foldsRoom->setObjectName("foldedNotesRoom");
    m_foldsRoom->hide();
    main->menuBar()->setCornerWidget(m_foldsRoom, Qt::TopRightCorner);
  }
  for (ViewFrame* view : m_window.findChildren<ViewFrame*>()) {
    m_help.follow(*view);
    m_info.follow(*view);
  }
  m_info.follow(m_help);
  m_help.setPlacedListener([this] {
    fitTheFoldsRoom();
    leaveRoomSoon();
  });
  m_info.setPlacedListener([this] {
    fitTheFoldsRoom();
    leaveRoomSoon();
  });
}

HelpPresenter::~HelpPresenter() {
  m_help.setPlacer({});
  m_info.setPlacer({});
  m_help.setPlacedListener({});
  m_info.setPlacedListener({});
}

void HelpPresenter::leaveRoomSoon() {
  // Asked while the window is resized, the rows have not yet been laid out anew.
  if (!m_grid || std::exchange(m_roomDue, true)) return;
  QMetaObject::invokeMethod(
      m_grid,
      [this] {
        m_roomDue = false;
        std::vector<QRect> areas;
        for (const AnchoredHelpWindow* note : {&m_help, &m_info}) {
          if (note->isVisible() && !note->isPlacedByUser()) areas.push_back(note->frameGeometry());
        }
        m_grid->leaveRoomFor(areas, kRightMargin);
      },
      Qt::QueuedConnection);
}

bool HelpPresenter::helpEnabled() const { return m_doc.session().options().m_bShowHelpWindow; }

bool HelpPresenter::showHelpWindow(const QString& text, int posMode, bool force) {
  if (m_doc.workflow().isProcessType(kVolumeCompare)) return false;
  if ((!force && !helpEnabled()) || text.isEmpty()) return false;
  m_modeShown = 0;
  m_commandShown = oxaGuiCommand::NoGuiCommand;
  ++m_textsShown;
  if (m_help.isVisible()) {
    m_help.setHelpText(text);
    // A longer text may reach over what the help keeps off.
    keepHelpOffTheKeptWidgets();
    return false;
  }
  m_help.setHelpText(text);
  m_help.moveInWindow(placeHelpWindow(m_window.size(), m_help.width(), posMode));
  keepHelpOffTheKeptWidgets();
  return true;
}

void HelpPresenter::keepHelpOff(std::vector<QPointer<QWidget>> widgets, RoomMaker makeRoom) {
  m_keptClear = std::move(widgets);
  m_makeRoom = std::move(makeRoom);
  keepHelpOffTheKeptWidgets();
  leaveRoomSoon();
}

std::vector<QRect> HelpPresenter::keptAreas() const {
  std::vector<QRect> kept;
  for (const QPointer<QWidget>& widget : m_keptClear) {
    if (!widget || !widget->isVisible()) continue;
    // A window of its own counts with its frame.
    const QRect area = widget->isWindow()
                           ? widget->frameGeometry()
                           : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    kept.emplace_back(m_window.mapFromGlobal(area.topLeft()), area.size());
  }
  return kept;
}

QPoint HelpPresenter::placeNote(AnchoredHelpWindow& note, const QRect& wanted) {
  // As it would stand open: where the column would put it, and whether the views can make way
  // there. The info beside the help takes a second column.
  const ColumnPlace place = placeInTheColumn(note, QRect(wanted.topLeft(), note.unfoldedSize()));
  const int column = note.unfoldedWidth() + kWindowsApart;
  const int needed = kRightMargin + kWindowsApart + (place.besideTheHelp ? 2 : 1) * column;
  const bool roomy = !m_grid || !m_grid->isVisible() || m_grid->mostRoom() >= needed;
  const bool foldable = m_foldsRoom && (!roomy || place.overControls);
  note.setFoldable(foldable);
  note.setFolded(foldable && !note.isUnfoldAsked());
  fitTheFoldsRoom();
  return note.isFolded() ? foldedPlace(note) : place.at;
}

QPoint HelpPresenter::foldedPlace(const AnchoredHelpWindow& note) {
  // The bar puts its corner at its right end once it is laid out again.
  const QWidget& bar = *m_foldsRoom->parentWidget();
  const QPoint corner = bar.mapTo(&m_window, QPoint(bar.width(), 0));
  const int right = &note == &m_help || !m_help.isVisible() || !m_help.isFolded()
                        ? corner.x()
                        : corner.x() - m_help.width() - kWindowsApart;
  return {right - note.width(), corner.y()};
}

void HelpPresenter::fitTheFoldsRoom() {
  if (!m_foldsRoom) return;
  int width = 0;
  for (const AnchoredHelpWindow* note : {&m_help, &m_info}) {
    if (note->isVisible() && note->isFolded()) width += note->width() + kWindowsApart;
  }
  const QSize room(width, 0);
  if (room == m_foldsRoom->size() && m_foldsRoom->isVisible() == (width > 0)) return;
  m_foldsRoom->setFixedSize(room);
  m_foldsRoom->setVisible(width > 0);
  // The bar measures its corner as it is resized, and is told that its height may change.
  QWidget& bar = *m_foldsRoom->parentWidget();
  QResizeEvent resized(bar.size(), bar.size());
  QCoreApplication::sendEvent(&bar, &resized);
  bar.updateGeometry();
}

HelpPresenter::ColumnPlace HelpPresenter::placeInTheColumn(const AnchoredHelpWindow& note,
                                                           const QRect& wanted) const {
  const bool callersPlace = std::ranges::any_of(
      m_keptClear, [](const QPointer<QWidget>& widget) { return widget && widget->isVisible(); });
  if (&note == &m_help && callersPlace) return {wanted.topLeft()};
  QRect at(QPoint(m_window.width() - kRightMargin - wanted.width(), wanted.y()), wanted.size());
  // Where it may stand, the best first, and what it keeps off.
  std::vector<QRect> places{at};
  std::vector<QRect> controls;
  if (&note == &m_info && m_help.isVisible() && !m_help.isPlacedByUser() && !m_help.isFolded()) {
    const QRect help = helpArea();
    if (help.bottom() >= at.top() && help.top() <= at.bottom())
      at.moveTop(help.bottom() + 1 + kWindowsApart);
    // A long help on a short window leaves no room below it: the info stands beside it, as it
    // does where the bars' controls below the help leave it none.
    const QRect beside(QPoint(help.left() - kWindowsApart - at.width(), help.top()), at.size());
    places = at.bottom() < m_window.height() ? std::vector{at, beside} : std::vector{beside};
    // Gone down past them, it goes past the help too.
    controls.push_back(help);
  }
  // The views make way; the bars' controls do not, and it goes down past them.
  for (const QWidget* widget : m_window.findChildren<QWidget*>()) {
    if (widget->window() != &m_window || !widget->isVisible() || !isControl(*widget)) continue;
    if (widget->parentWidget() && isControl(*widget->parentWidget())) continue;  // a part of one
    if (widget->size().isEmpty() || insideAView(*widget)) continue;
    controls.emplace_back(m_window.mapFromGlobal(widget->mapToGlobal(QPoint())), widget->size());
  }
  for (QRect place : places) {
    for (bool moved = true; moved;) {
      moved = false;
      for (const QRect& control : controls) {
        if (!control.intersects(place)) continue;
        place.moveTop(control.bottom() + 1 + kWindowsApart);
        moved = true;
      }
    }
    if (place.bottom() < m_window.height())
      return {place.topLeft(), false, &note == &m_info && place.x() < at.x()};
  }
  // Below them it would leave the window: it stands over them, inside, but never over the help.
  const QRect last = places.back();
  return {{last.x(), std::clamp(last.y(), 0, std::max(0, m_window.height() - last.height()))},
          true,
          &note == &m_info && last.x() < at.x()};
}

QRect HelpPresenter::helpArea() const {
  return {m_window.mapFromGlobal(m_help.frameGeometry().topLeft()), m_help.frameGeometry().size()};
}

void HelpPresenter::keepHelpOffTheKeptWidgets() {
  if (!m_help.isVisible()) return;
  const std::vector<QRect> kept = keptAreas();
  const QRect help = helpArea();
  auto place = keepHelpClearOf(help, m_window.size(), kept, kept.size());
  if (place == help.topLeft()) return;
  // Best at the window's right edge, at the height where it stands, where the first of them gives
  // way.
  const QRect beside(QPoint(m_window.width() - kWindowsApart - help.width(), help.y()),
                     help.size());
  if (m_makeRoom && QRect({0, 0}, m_window.size()).contains(beside) &&
      m_makeRoom(QRect(m_window.mapToGlobal(beside.topLeft()), beside.size()))) {
    place = beside.topLeft();
  } else if (!place) {
    place = keepHelpClearOf(help, m_window.size(), kept, 1);
  }
  if (place && *place != help.topLeft()) m_help.moveInWindow(*place);
}

bool HelpPresenter::showHelpIfEnabled(oxaGuiCommand command, int posMode) {
  if (m_doc.workflow().isProcessType(kVolumeCompare) || !helpEnabled()) return false;
  const unsigned textsBefore = m_textsShown;
  const bool shown = showHelpWindow(getStepHelpText(command), posMode, false);
  if (m_textsShown != textsBefore) m_commandShown = command;
  return shown;
}

void HelpPresenter::refreshHelpFor(oxaGuiCommand command) {
  if (command == oxaGuiCommand::NoGuiCommand || m_commandShown != command || !m_help.isVisible())
    return;
  const QString text = getStepHelpText(command);
  if (!text.isEmpty()) m_help.setHelpText(text);
}

void HelpPresenter::showHelpForMode(int helpId) {
  const unsigned textsBefore = m_textsShown;
  showHelpWindow(getHelpText(helpId), 0, false);
  if (m_textsShown != textsBefore) m_modeShown = helpId;
}

void HelpPresenter::withdrawHelpFor(oxaGuiCommand command) {
  if (command != oxaGuiCommand::NoGuiCommand && m_commandShown == command && m_help.isVisible())
    hideHelpWindowIfShown();
}

void HelpPresenter::withdrawHelpForMode(int helpId) {
  if (helpId != 0 && m_modeShown == helpId && m_help.isVisible()) hideHelpWindowIfShown();
}

bool HelpPresenter::hideHelpWindowIfShown() {
  m_modeShown = 0;
  m_commandShown = oxaGuiCommand::NoGuiCommand;
  const bool shown = m_help.isVisible();
  m_help.hideAndReset();
  return shown;
}

bool HelpPresenter::hideInfoWindow() {
  const bool shown = m_info.isVisible();
  m_info.hideAndReset();
  return shown;
}

bool HelpPresenter::setHelpWindowHidden(bool hide) {
  if (hide == m_help.isHidden()) return false;
  m_help.setVisible(!hide);
  return true;
}

bool HelpPresenter::setInfoWindowHidden(bool hide) {
  if (hide == m_info.isHidden()) return false;
  m_info.setVisible(!hide);
  return true;
}

bool HelpPresenter::showInfoWindow(const QString& text) {
  if (m_info.isVisible()) {
    m_info.setHelpText(text);
    return false;
  }
  m_info.setHelpText(text);
  m_info.moveInWindow({m_window.width() - kRightMargin - m_info.width(), kInfoTop});
  return true;
}

QString HelpPresenter::getHelpText(int helpId) const {
  return ::getHelpText(helpId, readSituation());
}

QString HelpPresenter::getStepHelpText(oxaGuiCommand command) const {
  return ::getStepHelpText(command, readSituation());
}

double HelpPresenter::getDevicePixelRatio() const {
  const QWindow* handle = m_window.window()->windowHandle();
  const QScreen* screen = handle ? handle->screen() : nullptr;
  return screen ? screen->devicePixelRatio() : 1.0;
}

void HelpPresenter::showTrackPadHelp() {
  if (!m_trackPadView) {
    prepareWebEngine();
    m_trackPadView = std::make_unique<QWebEngineView>();
  }
  QWebEngineView& view = *m_trackPadView;
  view.setFixedSize(600, 600);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = view.frameGeometry();
    frame.moveCenter(screen->geometry().center());
    view.move(frame.topLeft());
  }
  view.show();
  view.setHtml(trackPadPage());
}

HelpSituation HelpPresenter::readSituation() const {
  CaseSession& session = m_doc.session();
  const CaseOptions& options = session.options();
  const StepContext context = readStepContext(m_doc);
  HelpSituation s;
  s.processType = context.processType;
  s.edition = context.edition;
  s.devicePixelRatio = getDevicePixelRatio();
  s.currentStepCommand = m_steps.getActiveCommand();
  s.hasModel = context.hasModel;
  s.versionLocked = context.versionLocked;
  s.pictureCase = hasPictureVolume(session.model());
  s.surfAlongImplantState = options.m_nSliceViewMode;
  s.moveAlongMainAxis = options.m_bMoveAlongMainAxis;
  s.rotateAroundAbuAxis = options.m_bRotateAroundAbuAxis;
  s.measureLineOn = options.m_bMeasureLineEnabled;
  s.caseStatusToolTip = getCaseStatusToolTip(getCaseStatus(session), getCaseStatusComment(session),
                                             getLastCaseStatusUser(session));

  const StepRow& row = m_steps.toolbar().steps();
  for (int step = 1; step <= kStepCount; ++step) {
    if (!row.isStepButtonVisible(step)) continue;
    s.visibleSteps.insert(step);
    // The texts name only the buttons that the sub-menu really shows.
    s.offeredEntries[step] = m_steps.submenu().offeredEntries(step);
  }
  for (const StoredStep& step : storedSteps()) {
    if (m_doc.workflow().getStepState(step.step) != kStepOpen) s.doneSteps.insert(step.step);
  }
  const Selection& selection = m_doc.selection();
  if (const oxaPolyData* active = selection.getActiveObject()) {
    s.active.exists = true;
    s.active.kindName = selection.getActiveObjectKindName(false);
    s.active.ofCurrentStep = isObjectOfActiveStep(session, active);
    s.active.positionLocked = m_doc.objects().isPositionLocked(active);
    s.active.safetyPin = isReferenceObject(session, active);
    s.active.brick = isLegoBrick(session, active);
    s.active.scan = isWaxup(session, active) || isTemplate(session, active) ||
                    isModel(session, active) || isCheckSurface(active);
  }
  s.hasActiveImplant = selection.getActiveImplant() != nullptr;
  s.implantModification = options.m_bMoveImplantsAllowed;
  // An implant is placed in one step at its click or tooth, never while the help is refreshed, so
  // the object help needs no holding back for one.
  s.dentalNotationShown = m_doc.anatomy().isNotationEnabled();
  s.implantChartInUse =
      m_doc.account().isSet("useImplantInsertDialog") &&
      m_doc.session().model().caseAttributeText("InsertImplantDialog") != QStringLiteral("hide");
  s.leftNervePoints = m_doc.nerves().markerCount(0);
  s.rightNervePoints = m_doc.nerves().markerCount(1);
  const CaseObjects& objects = m_doc.objects();
  bool brickExists = false;
  const bool brickLocked = objects.isJawBrickLocked(2, &brickExists);
  s.jawBrick = !brickExists  ? HelpSituation::Brick::kNone
               : brickLocked ? HelpSituation::Brick::kLocked
                             : HelpSituation::Brick::kUnlocked;
  s.allSafetyPinsLocked = objects.areAllReferenceMarkersLocked(&s.lockCount);
  std::vector<oxaPolyData*> references;
  s.hasReferenceObjects = objects.getReferenceObjects(references);
  s.safetyPins = static_cast<int>(std::ranges::count_if(
      references, [&](const oxaPolyData* object) { return !isLegoBrick(session, object); }));
  s.maxSafetyPins = options.m_nMaxNumRefMarker;
  return s;
}
