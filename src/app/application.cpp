/*
 * Builds the interactive program around one document, then serves its timers and posted events.
 * The constructor passes the command line's choices to the document, connects the shell, wires the
 * services and only then creates the window, since each step uses the ones before it. Timers are
 * set up there but run only after `startTimers()`. Autosave ticks become events posted to `qApp`,
 * and the event filter hands these and the other `CTarveluneEvent`s to the storage, the prompts or
 * the remote replay.
 */
#include "app/application.h"

#include <QApplication>
#include <QScreen>
#include <climits>
#include <nlohmann/json.hpp>

#include "app/catalogue_services.h"
#include "app/edition_look.h"
#include "app/window_image.h"
#include "casefile/document/document.h"
#include "catalogue/makers/navigator_params.h"
#include "comm/web_host.h"
#include "kernel/base/log.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/main_window.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/objects/remote_planning.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "support/commands/application_event.h"
#include "support/gui/waiting.h"
#include "support/settings/user_counters.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kAutosaveInterval = 3min;
constexpr int kNewSaveCheckSeconds = 167;

// A member that is missing or not a string gives an empty text; converting a number or null to a
// string would throw.
QString textMember(const nlohmann::ordered_json& object, const char* key) {
  const auto member = object.find(key);
  return member != object.end() && member->is_string() ? QString::fromStdString(*member)
                                                       : QString();
}

}  // namespace

// `line` is moved from here, so the body reads `m_line` instead.
CTarveluneApp::CTarveluneApp(CommandLine line, DialogPrompts& prompts)
    : m_line(std::move(line)), m_prompts(prompts), m_doc(prompts) {
  for (const char* crumb :
       {"CTarveluneApp:5", "CTarveluneApp:6", "CTarveluneApp:7end", "CTarveluneApp:7"}) {
    showCrashLocation(prompts, crumb);
  }
  for (const QString& crumb : m_line.crumbs) showCrashLocation(prompts, crumb);
  AccountSettings& account = m_doc.account();
  account.edition = m_line.edition();
  m_doc.surroundings().application = this;
  m_doc.surroundings().remoteMirror = &m_remoteMirror;
  addRemotePlanningCommand(m_doc, m_remoteReplay);
  if (account.edition.isTravexEdition()) {
    prompts.setDefaultTitle("Haldo");
    QGuiApplication::setApplicationDisplayName("Haldo");
  }
  // The callback holds `this` while the prompts are only referenced, so the destructor has to
  // clear it.
  prompts.setBeforePrompt([this] { finishSplash(); });
  // Texts that `tr()` fetches while the window is built come from the translations loaded by then.
  if (!m_line.language.isEmpty()) loadTranslations(m_line.language);

  // What the catalogue and the window offer depends on the account's settings.
  m_shellLink.connectShell();
  // `onServicesReady()` runs at the end of this call, while `m_mainWindow` is still null; nothing
  // reached from there may use `getMainWindow()`.
  wireServices();
  m_mainWindow =
      std::make_unique<MainWindow>(m_doc, m_doc.sliceViews().group(), m_shellLink.shellInterface());
  prompts.setMainWindow(m_mainWindow.get());
  if (m_line.console) {
    m_mainWindow->createConsole();
    m_mainWindow->showConsole();
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
      logfile::diagnostics() << "parsing argument='" << argument.toStdString() << "'\n";
    }
  }
  showCrashLocation(prompts, "CTarveluneApp:8");

  // Installed once the window and services exist, because the handlers use them.
  qApp->installEventFilter(this);
  m_autosaveTimer.setInterval(kAutosaveInterval);
  connect(&m_autosaveTimer, &QTimer::timeout, this, &CTarveluneApp::autosaveTimerAction);
  connect(&m_checkNewSaveTimer, &QTimer::timeout, this, [this] { m_shellLink.checkNewSave(); });
  if (!account.edition.isEditionCodeOne()) {
    UserCounters{account.getUserId()}.writeUserSetting(kImplantCompanyUses, "Kastrel medical", 0);
  }
  showCrashLocation(prompts, "CTarveluneApp:13");
}

// The filter goes first, so that no event reaches a handler once the window is gone. The window
// goes while the document and services it was built on still stand.
CTarveluneApp::~CTarveluneApp() {
  qApp->removeEventFilter(this);
  m_prompts.setBeforePrompt({});
  m_mainWindow.reset();
}

void CTarveluneApp::wireServices() {
  m_catalogueServices = std::make_unique<CatalogueServices>(m_doc.account(), m_prompts);
  // `catalogue()` is not null here: its services were made just above, and they are declared
  // before `m_doc`, so they outlive the document that keeps this callback.
  m_doc.session().model().readCatalogueMesh = [this](const CatalogueMeshKey& key) {
    return readCatalogueMesh(*catalogue()->database, key);
  };

  m_printerServices = buildObjectPrinterServices(m_domainHost, m_printerDialog,
                                                 m_shellLink.shellInterface(), m_prompts);
  ImplantEnvironment& implants = *implantEnvironment();
  implants.usesUniversalNest = [this] { return m_doc.session().options().m_bUseFQUniversalNest; };
  implants.keyModifiers = QGuiApplication::keyboardModifiers;
  implants.archDirectionsAt = [this](const ON_3dPoint& point) {
    return m_doc.anatomy().archDirectionsAt(point);
  };
  // `params` is copied now, so the printer services must be built first and a later replacement
  // would not be seen. Without parameters the answer is false.
  implants.hasNavigatorParams =
      [params = m_printerServices.navigatorParams](const std::string& orderCode) {
        return params && hasNavigatorParams(*params, orderCode);
      };
  m_doc.loading().onServicesReady();
}

// Null until `wireServices()` has made the services.
const Catalogue* CTarveluneApp::catalogue() const {
  return m_catalogueServices ? &m_catalogueServices->catalogue : nullptr;
}

ImplantEnvironment* CTarveluneApp::implantEnvironment() {
  return m_catalogueServices ? &m_catalogueServices->implantEnvironment : nullptr;
}

void CTarveluneApp::showSplash() {
  // A DICOM import opens its own dialog at once; a partner's order has no DICOM to choose.
  if (m_line.daemon || (!m_line.dicomDirectory.isEmpty() && m_line.mode != "Prentix")) return;
  m_splash.setPixmap(splashPicture(m_line.splashType));
  m_splash.show();
  m_splash.raise();
}

// Messages that come before the splash is shown or after it has closed are dropped.
void CTarveluneApp::showSplashMessage(const QString& text) {
  if (!m_splash.isVisible()) return;
  m_splash.showMessage(text, Qt::AlignBottom | Qt::AlignHCenter, Qt::black);
}

void CTarveluneApp::trackPadSlot() { m_mainWindow->helpPresenter().showTrackPadHelp(); }

QPixmap CTarveluneApp::getEditionLogo(bool poweredBy) const {
  return editionLogo(m_line.edition(), poweredBy);
}

QImage CTarveluneApp::grabMainWindowImage(int width, bool fromScreen) {
  if (!m_mainWindow) return {};
  const CWaitCursor busy;
  // A screen grab can pick up other windows lying over this one, so it is taken only while the
  // window is active; otherwise the picture is composed from the slice views.
  const QImage picture = fromScreen && m_mainWindow->isActiveWindow()
                             ? m_mainWindow->screen()->grabWindow(m_mainWindow->winId()).toImage()
                             : pictureOfViews(m_doc.sliceViews().group());
  // The height follows the width: 1600 by 900 at width 800 gives 800 by 450. Widths below 1 count
  // as 1.
  return picture.isNull() ? picture
                          : picture.scaledToWidth(std::max(width, 1), Qt::SmoothTransformation);
}

QString CTarveluneApp::getShellBaseUrl() const {
  return m_line.shellBaseAddress.isEmpty() ? shellWebHost() : m_line.shellBaseAddress;
}

void CTarveluneApp::setShowGreyValue(bool on) {
  m_showGreyValue = on;
  if (on) m_doc.help().showHelpIfEnabled(oxaGuiCommand::ShowGreyValue);
}

void CTarveluneApp::startTimers() {
  // Must be set before the next call, which does nothing while it is false.
  m_timersAllowed = !m_line.daemon;
  startAutosaveTimer(false);
  // `QTimer` counts milliseconds in an `int`, so the seconds are capped at 2147483, almost 25
  // days; 3000000 would overflow once multiplied by 1000.
  m_checkNewSaveTimer.setInterval(
      1s * std::min(m_doc.account().checkNewSaveInterval(kNewSaveCheckSeconds), INT_MAX / 1000));
  if (m_timersAllowed && !m_line.caseFile.isEmpty()) m_checkNewSaveTimer.start();
}

void CTarveluneApp::autosaveTimerAction() {
  // The lowest priority lets other posted events go first. Qt owns and deletes the event.
  QCoreApplication::postEvent(qApp, new CTarveluneEvent(CTarveluneEvent::AutoSave), INT_MIN);
}

// Returns whether the timer was running, which tells a caller if there is anything to start again.
bool CTarveluneApp::stopAutosaveTimer() {
  if (!m_autosaveTimer.isActive()) return false;
  m_autosaveTimer.stop();
  // At once: a posted save would run in the middle of the work that it is stopped for.
  m_doc.storage().autosave();
  return true;
}

// With `saveFirst` the save is only posted, so it runs after control returns to the event loop.
// Starting a running timer begins its three minutes anew.
void CTarveluneApp::startAutosaveTimer(bool saveFirst) {
  if (!m_timersAllowed) return;
  if (saveFirst) autosaveTimerAction();
  m_autosaveTimer.start();
}

void CTarveluneApp::handleNewSaveDetected(const CTarveluneEvent& event) {
  // Stopped so that no further check fires while this one is being dealt with, even if that runs
  // an event loop.
  m_checkNewSaveTimer.stop();
  QApplication::alert(m_mainWindow.get());
  if (m_doc.storage().handleNewSaveDetected(
          {textMember(event.object(), "owner"), textMember(event.object(), "saveDate")})) {
    QCoreApplication::quit();
  } else {
    m_checkNewSaveTimer.start();
  }
}

bool CTarveluneApp::eventFilter(QObject* receiver, QEvent* event) {
  // A filter on `qApp` sees events for other objects too; comparing the receiver first spares
  // those the cast. They pass on with false, while own events end here with true.
  const auto* own = receiver == qApp ? dynamic_cast<CTarveluneEvent*>(event) : nullptr;
  if (!own) return false;

  using enum CTarveluneEvent::Number;
  switch (own->number()) {
    case LanguageChanged:
      logfile::diagnostics() << "Language Change detected\n";
      break;
    case AutoSave:
      m_doc.storage().autosave();
      break;
    case NewerSaveOnServer:
      handleNewSaveDetected(*own);
      break;
    case ErrorMessage:
    case KitErrorMessage:
    case OtherErrorMessage:
      m_prompts.errorSlot(own->text());
      break;
    case DebugMessage:
      m_prompts.debugSlot(own->text());
      break;
    default:
      // Numbers without a case go to the remote replay first; what it does not handle is shown by
      // its type name.
      if (!m_remoteReplay.handle(*own)) m_prompts.infoSlot(own->typeName(), "TarveluneEvent", true);
  }
  return true;
}
