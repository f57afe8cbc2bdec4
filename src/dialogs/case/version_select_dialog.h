#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "storage/versions.h"
#include "support/commands/gui_command.h"

class ICommandSink;
class QTableWidgetItem;
class Ui_VersionSelector;

/// The list of the case's versions. It changes nothing itself: it sends commands, and whoever
/// carries them out fills it anew.
class QDlgVersionSelect final : public QDialog {
  Q_OBJECT

 public:
  QDlgVersionSelect(ICommandSink& commands, UserPrompts& prompts, QWidget* parent = nullptr);
  ~QDlgVersionSelect() override;

  /// Lists those that are not deleted, unless the hidden "Show Deleted Versions" is checked. Only
  /// while `editable` may any be locked, deleted or undeleted.
  void fillVersionTable(std::vector<VersionSummary> versions, bool editable);

 private:
  void loadVersion();
  void lockVersion();
  void deleteVersion();
  void editVersionComment();
  void changedComment(QTableWidgetItem* item);
  void showTable();

  void selectRow(int row);
  void updateButtons();
  void sendForSelected(oxaGuiCommand command);
  /// Null without a selection.
  const VersionSummary* selected() const;

  ICommandSink& m_commands;
  UserPrompts& m_prompts;
  std::unique_ptr<Ui_VersionSelector> m_ui;
  /// All of them, and one for each row.
  std::vector<VersionSummary> m_allVersions, m_versions;
  bool m_editable = false;
};
