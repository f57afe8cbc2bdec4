#pragma once

#include <QString>
#include <memory>
#include <string>

#include "comm/phi_data_control.h"
#include "comm/shell_settings.h"
#include "support/settings/edition.h"

namespace zarn {
class ICommObject;
}

/// Who is working, in which edition, and what the shell says the account may do.
class AccountSettings {
 public:
  Edition edition;
  /// Null in a run without a shell.
  std::shared_ptr<zarn::ICommObject> shell;
  /// Empty until the shell or the command line names the user.
  QString userId;
  QString userDescription;
  QString serviceCentersText;
  ShellSettings settings;

  /// Takes in the user's settings from the shell. False, changing nothing, without an answer.
  bool loadFromShell();

  /// Never empty.
  QString getUserId() const { return userId.isEmpty() ? QStringLiteral("356") : userId; }
  bool isSessionActive() const;
  /// Whether the user is a service centre.
  bool isAppIdListed() const;
  bool isFaltrumEditionWithoutId() const { return edition.isFaltrumEdition() && !isAppIdListed(); }

  QString getSetting(const QString& key) const { return settings.value(key); }
  /// Whether the setting reads "1".
  bool isSet(const QString& key) const { return getSetting(key) == "1"; }
  /// Whether the setting is there and reads anything but "0".
  bool getSettingFlag(const QString& key) const;

  bool templateExportEnabled() const { return settings.cf602Flag.value_or(false); }
  bool glueModelAndWaxup() const { return settings.glueModelAndWaxupOption.value_or(true); }
  bool isPurchaseOrderEnabled() const { return isSet("PO"); }
  bool hasMeshFineFit() const { return isSet("hasMeshFineFit"); }
  bool useZarn3i() const { return isSet("useZarn3i"); }
  bool askTrafoOnImportSTL() const { return isSet("askTrafoOnImportSTL"); }
  bool useSixPins() const { return isSet("use6Pin"); }
  bool useSoftwareRendering() const { return isSet("useSWRender"); }
  bool isCanineStudy() const { return isSet("CanineStudy"); }
  bool hasFRSImport() const { return isSet("hasFRSImport"); }
  bool hasPlusSign() const { return isSet("hasPlusSign") || isSet("hasPlusSignLowerToolbar"); }
  bool canChangeSP() const { return getSetting("canChangeSP") != "0"; }
  int getMaxMBOnSave() const { return getSetting("maxMBOnSave").toInt(); }
  int getUserDefaultPrinterId() const;
  int getVolumeEditOptions() const;
  /// Seconds, at least 10; `otherwise` if the account names none.
  int checkNewSaveInterval(int otherwise) const;
  zarn::CPHIDataControl phiDataControl() const;

  /// The colours of new scans, as "#rrggbb".
  QString getColorModelUJ() const;
  QString getColorModelLJ() const;
  QString getColorWaxupUJ() const;
  QString getColorWaxupLJ() const;
};
