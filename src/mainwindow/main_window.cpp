/*
 * Builds the program's window in order of dependency: the view grid first, then the step bar,
 * strips and help windows, and last the toolbars, chart and menus that are given references to
 * them. The main collaborators are published in the document's surroundings and withdrawn again by
 * the destructor. Afterwards the window turns Qt's events into work for others: case notices and
 * language changes become refresh requests, and the shell object decides whether the window may
 * close.
 */
#include "mainwindow/main_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QThreadPool>
#include <QVBoxLayout>

#include "comm/shell_interface.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/toolbar_strip.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/bars/visibility_bar.h"
#include "mainwindow/debug_console.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/implant_chart.h"
#include "mainwindow/keyboard_shortcuts.h"
#include "mainwindow/menus/window_menus.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/point_matching.h"
#include "mainwindow/steps/step_bar.h"
#include "mainwindow/steps/step_table.h"
#include "mainwindow/steps/top_toolbar.h"
#include "mainwindow/view_buttons.h"
#include "mainwindow/view_grid.h"
#include "mainwindow/window_shell.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "support/commands/application_event.h"
#include "support/prompts/user_prompts.h"
#include "views/view_group.h"

namespace {

/// Never smaller than its bars and views need, whose buttons and panels would otherwise lie over
/// one another or be cut, and never smaller than 512 x 300.
class CentralWidget : public QWidget {
 public:
  QSize minimumSizeHint() const override {
    // The larger value counts in each direction: a layout that needs 700 x 200 gets 700 x 300.
    return QWidget::minimumSizeHint().expandedTo({512, 300});
  }
};

}  // namespace

// The document and the view group are kept by reference and have to outlive the window. The shell
// is held weakly, so the window does not keep it alive.
MainWindow::MainWindow(CTarveluneDoc& doc, ViewGroup& views,
                       std::weak_ptr<zarn::IPtToShellInterface> shell)
    : m_doc(doc), m_views(views), m_shellInterface(std::move(shell)) {
  // Marks the progress of the construction: reached(9) hands on the text "MainWindow:9".
  const auto reached = [&doc](int place) {
    showCrashLocation(doc.prompts(), QString("MainWindow:%1").arg(place));
  };
  reached(1);
  setCentralWidget(new CentralWidget);
  setWindowIcon(QIcon(doc.account().edition.isTravexEdition() ? ":/images/IconTravex.png"
                                                              : ":/images/dental_image.ico"));
  // The global pool belongs to the whole process, so the limit holds for every user of it, not
  // just for this window.
  QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());

  reached(2);
  m_viewGrid = new ViewGrid(doc, views, centralWidget());
  new ViewButtons(doc, *m_viewGrid);

  reached(9);
  m_stepBar = std::make_unique<StepBar>(doc, views, *centralWidget());
  m_strips = std::make_unique<ToolbarStrips>(doc, *m_viewGrid);
  // Both help windows have to exist before the presenter and the shortcuts, which are handed them
  // in their constructors.
  m_helpWindow = new AnchoredHelpWindow(HelpWindow::kHelp, *this);
  m_infoWindow = new AnchoredHelpWindow(HelpWindow::kInfo, *this);
  m_helpPresenter =
      std::make_unique<HelpPresenter>(doc, *m_stepBar, *this, *m_helpWindow, *m_infoWindow);
  m_shortcuts =
      std::make_unique<KeyboardShortcuts>(doc, *m_viewGrid, std::array{m_helpWindow, m_infoWindow});
  m_pointMatching = std::make_unique<PointMatching>(doc, this, *m_viewGrid, *m_helpPresenter);
  m_shell = std::make_unique<WindowShell>(*this);
  // Published before the toolbars, the chart and the menus are made, so that these can already
  // find the window, the step bar and the help through the document.
  doc.surroundings().window = m_shell.get();
  doc.surroundings().stepBar = m_stepBar.get();
  doc.surroundings().help = m_helpPresenter.get();
  layOut();

  reached(13);
  m_middleToolbars = std::make_unique<MiddleToolbars>(doc, *m_stepBar, *m_strips, *m_helpPresenter);
  m_visibilityBar = new VisibilityBar(doc);
  m_strips->bottom().setContent(m_visibilityBar);
  m_implantChart = std::make_unique<ImplantChart>(doc, *m_viewGrid, *m_stepBar, *this);
  // The lambda holds a plain pointer to the chart. Members are destroyed in reverse order of
  // declaration, so the chart goes before the step bar; the destructor therefore clears this
  // callback first.
  m_stepBar->submenuStandsAside = [chart = m_implantChart.get()](int step) {
    return step == kImplantsStep && chart->standsInForSubmenu();
  };
  // The matching of a scan's points belongs to the step in which it began.
  m_stepBar->leavingStep = [matching = m_pointMatching.get()] { matching->setBackViews(); };
  connect(&views, &ViewGroup::measurePanelShown, m_helpWindow, &HelpWindow::hideAndReset);
  // A screen print is not to show the patient's name.
  connect(&views, &ViewGroup::logoPanelShown, this,
          [this] { setWindowTitle(m_doc.application().getCaseFileName()); });

  // The menus are given the whole window and not single parts, so they are made once the parts
  // above can be reached through its accessors.
  m_menus = std::make_unique<WindowMenus>(*this);

  reached(15);
  // State and settings are applied last, when the toolbars, the chart and the menus are all in
  // place.
  m_shell->updateGuiForState();
  m_shell->readSettings(false);
  reached(17);
}

// The members are destroyed only after this body has run, so the document's pointers are cleared
// while their targets still exist. If the shell has already gone, lock() gives null and no goodbye
// is sent.
MainWindow::~MainWindow() {
  if (const auto shell = m_shellInterface.lock()) shell->sendGoodbye();
  m_stepBar->submenuStandsAside = nullptr;
  m_doc.surroundings().window = nullptr;
  m_doc.surroundings().stepBar = nullptr;
  m_doc.surroundings().help = nullptr;
}

// A second call keeps the console that is there.
void MainWindow::createConsole() {
  if (!m_console) m_console = std::make_unique<DebugConsole>();
}

bool MainWindow::showConsole() {
  if (!m_console || m_doc.application().isDaemon()) return false;
  m_console->show();
  return true;
}

void MainWindow::layOut() {
  auto* column = new QVBoxLayout(centralWidget());
  column->setContentsMargins({});
  column->setSpacing(0);
  column->addWidget(&m_stepBar->toolbar());
  // Only the views have a stretch factor, so they take the spare height and the bars keep the
  // height they ask for.
  column->addWidget(m_viewGrid, 1);
  column->addWidget(&m_strips->middleMaximized());
  column->addWidget(&m_strips->bottom());
}

// A case notice is used up here. A language change only adds its refresh requests and still goes
// on to the base class, as do all other events.
bool MainWindow::event(QEvent* event) {
  if (static_cast<int>(event->type()) == CTarveluneEvent::CaseDocumentNotice) {
    m_doc.ui().request(Refresh::MiddleToolbars);
    return true;
  }
  if (event->type() == QEvent::LanguageChange) {
    m_doc.ui().request(Refresh::TopToolbar | Refresh::MiddleToolbars | Refresh::BottomToolbar |
                       Refresh::Menus | Refresh::ViewButtons | Refresh::VolumeDialog);
  }
  return QMainWindow::event(event);
}

// What was set up while the views had no size and no context is placed again.
void MainWindow::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored; only a show by the program itself places things again.
  if (event->spontaneous()) return;
  m_views.updateSliceViewLabels(false);
  m_doc.sliceViews().rebuildSlicePlaneWidgets();
}

// When prepareToClose returns false the event is not accepted and the window stays open.
void MainWindow::closeEvent(QCloseEvent* event) { event->setAccepted(m_shell->prepareToClose()); }
