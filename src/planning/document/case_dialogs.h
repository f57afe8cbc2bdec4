#pragma once

#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "dialogs/case/case_settings_dialog.h"
#include "planning/commands/commands_to_document.h"

class DlgSelectObject;
class ObjectChooserHost;
class QDlgPlanningSettingSmall;

class CTarveluneDoc;
struct Command;

/// The dialogs that show the open case's settings and the program's facts: the case settings,
/// made on first use and kept, the service centre's order, the manual and the About box.
class CaseDialogs final : public CommandsToDocument<ICaseSettingsHost> {
 public:
  explicit CaseDialogs(CTarveluneDoc& doc);
  ~CaseDialogs();

  void showSettingsDialog();
  void showAboutDialog();
  /// Shows what the service centre is to prepare for the case. Only the case's owner may change it,
  /// and only an accepted dialog writes it into the current version.
  void editServiceCenterSettings();
  /// Runs the dialog modally; true when it was accepted. Tests answer in its place.
  std::function<bool(QDlgPlanningSettingSmall&)> runServiceCenterDialog;
  /// Lets the user recolour the active object; each colour touched is applied at once, as one
  /// undoable colour command. False, with no dialog, without an object or for a locked one.
  bool chooseObjectColour(const Command& command);
  /// Shows the chooser of the current version's meshes at the mouse, or at `place`, without
  /// waiting; it deletes itself.
  DlgSelectObject* showObjectChooser(std::optional<QPoint> place = std::nullopt);
  /// Null until the settings were first shown.
  DlgSettings* settingsDialog() const { return m_settings.data(); }

  CaseSettingsState caseSettings() const override;
  void setCaseText(const QString& key, const QString& value) override;
  void setCaseInt(const QString& key, int value) override;
  bool hasCommand(oxaGuiCommand id) const override;
  Qt::KeyboardModifiers lastKeyModifiers() const override;
  UserPrompts& prompts() const override;

 private:
  QPointer<DlgSettings> m_settings;
  std::unique_ptr<ObjectChooserHost> m_objectChooser;
};
