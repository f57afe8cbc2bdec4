#include "mainwindow/help/help_presenter.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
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

constexpr int kInfoRightMargin = 30;
constexpr int kInfoTop = 90;
/// Between the help window and the info window, where both would stand on each other.
constexpr int kWindowsApart = 8;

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
  return {window.width() - (3 * helpWidth) / 2, y};
}

QPoint nearestClearPlace(const QRect& wanted, const QRect& room, const std::vector<QRect>& shown) {
  const auto clear = [&](const QRect& at) {
    return std::none_of(shown.begin(), shown.end(),
                        [&](const QRect& area) { return area.intersects(at); });
  };
  if (clear(wanted)) return wanted.topLeft();
  // The nearest place lies where its edges meet those of what it keeps clear, or where it is.
  std::vector<int> xs{wanted.x(), room.right() + 1 - kWindowsApart - wanted.width()};
  std::vector<int> ys{wanted.y(), room.bottom() + 1 - kWindowsApart - wanted.height()};
  for (const QRect& area : shown) {
    xs.insert(xs.end(),
              {area.left() - kWindowsApart - wanted.width(), area.right() + 1 + kWindowsApart});
    ys.insert(ys.end(),
              {area.top() - kWindowsApart - wanted.height(), area.bottom() + 1 + kWindowsApart});
  }
  std::vector<std::pair<long long, QPoint>> places;
  for (const int x : xs) {
    for (const int y : ys) {
      if (!room.contains(QRect(QPoint(x, y), wanted.size()))) continue;
      const long long dx = x - wanted.x(), dy = y - wanted.y();
      places.emplace_back(dx * dx + dy * dy, QPoint(x, y));
    }
  }
  std::ranges::sort(places, [](const auto& a, const auto& b) {
    return a.first != b.first
               ? a.first < b.first
               : std::pair(a.second.y(), a.second.x()) < std::pair(b.second.y(), b.second.x());
  });
  for (const auto& [distance, place] : places) {
    if (clear(QRect(place, wanted.size()))) return place;
  }
  return wanted.topLeft();
}

QPoint keepToTheViewsSide(const QRect& help, const QRect& room, const std::vector<QRect>& views,
                          const std::vector<QRect>& shown) {
  const auto hidden = [&](const QRect& at) {
    double most = 0;
    for (const QRect& view : views) {
      const QRect middle =
          view.adjusted(view.width() / 4, view.height() / 4, -view.width() / 4, -view.height() / 4);
      const QRect both = middle & at;
      if (!both.isEmpty())
        most = std::max(most, double(both.width()) * both.height() /
                                  (double(middle.width()) * middle.height()));
    }
    return most;
  };
  constexpr double kHiddenAtMost = 0.25;
  double least = hidden(help);
  if (least <= kHiddenAtMost) return help.topLeft();
  const int rightmost = room.right() + 1 - kWindowsApart - help.width();
  std::vector<int> xs{rightmost};
  for (const QRect& view : views) {
    const int beside = view.x() + view.width() - view.width() / 4 + kWindowsApart;
    if (beside > help.x() && beside < rightmost) xs.push_back(beside);
  }
  // Or as far as a control in the way lets it.
  for (const QRect& area : shown) {
    const int before = area.left() - kWindowsApart - help.width();
    if (before > help.x() && before < rightmost) xs.push_back(before);
  }
  std::ranges::sort(xs);
  QPoint best = help.topLeft();
  for (const int x : xs) {
    const QRect at(QPoint(x, help.y()), help.size());
    if (x <= help.x() || !room.contains(at) ||
        std::ranges::any_of(shown, [&](const QRect& area) { return area.intersects(at); }))
      continue;
    const double share = hidden(at);
    if (share < least) {
      least = share;
      best = at.topLeft();
    }
    if (share <= kHiddenAtMost) break;
  }
  return best;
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
    : m_doc(doc), m_steps(steps), m_window(window), m_help(help), m_info(info) {
  m_help.setMouseTracking(true);
  m_info.setMouseTracking(true);
  // The step's entries hang down from the toolbar, where both windows stand by default.
  m_help.keepOff(m_steps.submenu());
  m_info.keepOff(m_steps.submenu());
  // Pushed below the entries, or left where it stood while the views were laid out anew, the help
  // could stand over a view's own buttons; on a small window, its place at the top right reaches
  // into the middle of the view below it.
  m_help.setPlacer([this](const QRect& wanted) { return placeClearOfControls(wanted); });
  for (ViewFrame* view : m_window.findChildren<ViewFrame*>()) {
    m_help.follow(*view);
    m_views.emplace_back(view);
    // A view's buttons come and go with the step, the view's size staying.
    for (QWidget* part : view->findChildren<QWidget*>()) {
      if (isControl(*part)) m_help.follow(*part);
    }
  }
  m_help.follow(m_info);
}

HelpPresenter::~HelpPresenter() { m_help.setPlacer({}); }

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
  keepHelpBesideInfo();
  keepHelpOffTheKeptWidgets();
  return true;
}

void HelpPresenter::keepHelpBesideInfo() {
  if (!m_help.isVisible() || !m_info.isVisible()) return;
  // Where both are anchored: either may stand aside from there for the moment.
  const QRect help(m_help.anchoredPlace(), m_help.frameGeometry().size());
  const QRect info(m_info.anchoredPlace(), m_info.frameGeometry().size());
  if (!help.intersects(info)) return;
  // Both stand at the top right: the info window would hide part of what to do next.
  const int left = info.x() - kWindowsApart - m_help.width();
  if (left >= 0) m_help.moveInWindow({left, m_help.anchoredPlace().y()});
}

void HelpPresenter::keepHelpOff(std::vector<QPointer<QWidget>> widgets, RoomMaker makeRoom) {
  m_keptClear = std::move(widgets);
  m_makeRoom = std::move(makeRoom);
  keepHelpOffTheKeptWidgets();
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

QPoint HelpPresenter::placeClearOfControls(const QRect& wanted) const {
  // Where callers keep the help off widgets of their own, they choose its place.
  if (std::ranges::any_of(m_keptClear, [](const QPointer<QWidget>& widget) {
        return widget && widget->isVisible();
      }))
    return wanted.topLeft();
  std::vector<QRect> shown;
  if (m_info.isVisible())
    shown.emplace_back(m_window.mapFromGlobal(m_info.frameGeometry().topLeft()),
                       m_info.frameGeometry().size());
  for (const QWidget* widget : m_window.findChildren<QWidget*>()) {
    if (widget->window() != &m_window || !widget->isVisible() || !isControl(*widget)) continue;
    if (widget->parentWidget() && isControl(*widget->parentWidget())) continue;  // a part of one
    if (widget->size().isEmpty()) continue;
    shown.emplace_back(m_window.mapFromGlobal(widget->mapToGlobal(QPoint())), widget->size());
  }
  // Below the top toolbar, inside the window.
  const QWidget& toolbar = m_steps.toolbar();
  const int below = m_window.mapFromGlobal(toolbar.mapToGlobal(QPoint(0, toolbar.height()))).y();
  const int top = std::min(wanted.y(), below);
  const QRect room(0, top, m_window.width(), m_window.height() - top);
  const QPoint clear = nearestClearPlace(wanted, room, shown);
  std::vector<QRect> views;
  for (const QPointer<ViewFrame>& view : m_views) {
    if (view && view->isVisible())
      views.emplace_back(m_window.mapFromGlobal(view->mapToGlobal(QPoint())), view->size());
  }
  return keepToTheViewsSide(QRect(clear, wanted.size()), room, views, shown);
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
  m_info.moveInWindow({m_window.width() - kInfoRightMargin - m_info.width(), kInfoTop});
  keepHelpBesideInfo();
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
