#pragma once

#include <QSplashScreen>
#include <QTimer>
#include <memory>

#include "app/command_line.h"
#include "app/domain_host.h"
#include "app/remote/remote_mirror.h"
#include "app/remote/remote_replay.h"
#include "app/shell_link.h"
#include "app/translations.h"
#include "catalogue/printers/printer_services.h"
#include "dialogs/catalogue/select_printer_dialog.h"
#include "planning/application_services.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/dialog_prompts.h"

class CTarveluneEvent;
class MainWindow;
struct CatalogueServices;

/// The interactive program: owns the document, the window and the services, wires them to one
/// another, and keeps the case safe with its two timers. `start.h` brings a case on screen in it.
class CTarveluneApp final : public QObject, public IApplicationServices {
  Q_OBJECT

 public:
  /// Connects to the shell and builds the window, which stays hidden.
  CTarveluneApp(CommandLine line, DialogPrompts& prompts);
  ~CTarveluneApp() override;

  const CommandLine& commandLine() const { return m_line; }
  CTarveluneDoc& getDoc() { return m_doc; }
  RemoteMirror& remoteMirror() { return m_remoteMirror; }
  RemoteReplay& remoteReplay() { return m_remoteReplay; }
  MainWindow& getMainWindow() const { return *m_mainWindow; }

  void loadTranslations(const QString& languageCode) override {
    m_translations.loadTranslations(languageCode);
  }
  void showSplash();
  /// The track pad's gestures, on a page of their own.
  void trackPadSlot();
  void showSplashMessage(const QString& text) override;
  /// Starts the autosave and, for a case that was opened, the check for newer saves. A daemon has
  /// neither.
  void startTimers();

  int getOpenMode() const override { return m_line.openMode; }
  bool isWendelholmMode() const { return m_line.isWendelholmMode(); }
  std::optional<int> readerJawType() const override {
    return isWendelholmMode() ? m_line.readerJawType : std::nullopt;
  }
  bool usesGeometricImplantToJawFilter() const { return m_line.geometricImplantToJawFilter; }
  const QString& getIosCaseFile() const { return m_line.iosCaseFile; }
  /// "-domain=", or else the setting's base address.
  QString getShellBaseUrl() const override;
  bool skipsVolumeView() const override { return m_line.skipVolumeView; }
  bool isDaemon() const override { return m_line.daemon; }
  bool isVolumeCompareStart() const override { return m_line.volumeCompare; }
  QString getCaseFileName() const override { return m_shellLink.getCaseId(); }
  QString languageCode() const override { return m_translations.language(); }
  QPixmap getEditionLogo(bool poweredBy) const override;
  void finishSplash() override { m_splash.close(); }
  QImage grabMainWindowImage(int width, bool fromScreen) override;

  const Catalogue* catalogue() const override;
  const PrinterServices* printerServices() const override { return &m_printerServices; }
  std::shared_ptr<zarn::IAppContext> appContext() const override {
    return m_printerServices.appContext;
  }
  ImplantEnvironment* implantEnvironment() override;
  bool isShellAlive() override { return m_shellLink.isShellAlive(); }
  bool isShowGreyValue() const override { return m_showGreyValue; }
  void setShowGreyValue(bool on) override;

  void autosaveTimerAction() override;
  bool stopAutosaveTimer() override;
  void startAutosaveTimer(bool saveFirst) override;
  void stopCheckNewSaveTimer() override { m_checkNewSaveTimer.stop(); }
  QTimer* checkNewSaveTimer() override { return &m_checkNewSaveTimer; }

 protected:
  /// Acts on the `CTarveluneEvent`s that are posted to Qt's application object.
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  void wireServices();
  void handleNewSaveDetected(const CTarveluneEvent& event);

  const CommandLine m_line;
  DialogPrompts& m_prompts;
  Translations m_translations;
  QSplashScreen m_splash;
  QTimer m_autosaveTimer;
  QTimer m_checkNewSaveTimer;
  bool m_timersAllowed = false;
  bool m_showGreyValue = false;

  // The implants of the document use the catalogue until they go.
  std::unique_ptr<CatalogueServices> m_catalogueServices;
  CTarveluneDoc m_doc;
  RemoteMirror m_remoteMirror{m_doc};
  RemoteReplay m_remoteReplay{m_doc, m_remoteMirror};
  ShellLink m_shellLink{*this};
  DomainHost m_domainHost{m_doc};
  zarn::SelectPrinterDialog m_printerDialog;
  PrinterServices m_printerServices;
  std::unique_ptr<MainWindow> m_mainWindow;
};
