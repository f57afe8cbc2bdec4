#pragma once

#include <QPixmap>
#include <QString>
#include <memory>
#include <optional>

#include "comm/web_host.h"

namespace zarn {
class IAppContext;
}

class QTimer;
struct Catalogue;
struct ImplantEnvironment;
struct PrinterServices;

/// What the planning asks of the application. The bodies here serve a document on its own.
class IApplicationServices {
 public:
  virtual ~IApplicationServices() = default;

  /// From "-openMode="; 0 opens the case for viewing only.
  virtual int getOpenMode() const { return 1; }
  virtual bool skipsVolumeView() const { return false; }
  virtual bool isDaemon() const { return false; }
  /// Whether the program was started to compare volumes.
  virtual bool isVolumeCompareStart() const { return false; }
  /// The jaw that a CT vendor's reader started the program for; it takes the place of the jaw
  /// chosen for a new case.
  virtual std::optional<int> readerJawType() const { return std::nullopt; }
  virtual const Catalogue* catalogue() const { return nullptr; }
  virtual const PrinterServices* printerServices() const { return nullptr; }
  /// For the collaborators to add what they know; see `CaseLoading::onServicesReady`.
  virtual ImplantEnvironment* implantEnvironment() { return nullptr; }
  /// The window as the screen shows it, or else its views alone.
  virtual QImage grabMainWindowImage(int /*width*/, bool /*fromScreen*/) { return {}; }
  /// Tells the user if the shell does not answer.
  virtual bool isShellAlive() { return true; }
  /// The case has just got its id.
  virtual void reloadCaseRecord() {}
  /// The case's id as the title shows it.
  virtual QString getCaseFileName() const { return {}; }
  /// The web service of the purchase order: "-domain=", or else the setting's base address.
  virtual QString getShellBaseUrl() const { return shellWebHost(); }

  /// Of the installed translations, such as "de".
  virtual QString languageCode() const { return "en"; }
  /// Installs the translations of that language; the windows then hear of the change.
  virtual void loadTranslations(const QString& /*languageCode*/) {}
  /// Null for an edition without one.
  virtual QPixmap getEditionLogo(bool /*poweredBy*/) const { return {}; }
  virtual void finishSplash() {}
  /// Tells what a long start is doing, on the splash screen while it shows.
  virtual void showSplashMessage(const QString& /*text*/) {}

  /// Whether the slice views tell the grey value under the mouse. Switching it on shows its help.
  virtual bool isShowGreyValue() const { return false; }
  virtual void setShowGreyValue(bool /*on*/) {}
  /// Where that tooltip gets its values; without one there is none.
  virtual std::shared_ptr<zarn::IAppContext> appContext() const { return nullptr; }

  /// Writes the autosave copy now, if one is due.
  virtual void autosaveTimerAction() {}
  /// Saves once if the timer was running, and returns whether it was.
  virtual bool stopAutosaveTimer() { return false; }
  virtual void startAutosaveTimer(bool /*saveFirst*/) {}
  virtual void stopCheckNewSaveTimer() {}
  virtual QTimer* checkNewSaveTimer() { return nullptr; }
};
