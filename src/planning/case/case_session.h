#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "casefile/texts/user_strings.h"
#include "planning/case/case_options.h"
#include "planning/hooks.h"

class CTarveluneDoc;
class oxaDocument;
class oxaPolyData;
namespace tinyxml2 {
class XMLDocument;
}

enum Jaw : int { kUpperJaw = 0, kLowerJaw = 1, kNoJaw = 2 };

enum DocumentMode : int {
  /// A volume was imported and is no case yet.
  kViewingMode = 0,
  kReadOnlyMode = 1,
  kEditingMode = 2,
};

/// The open case: its model, file, options and jaw, and whether it may be and has been changed.
class CaseSession {
 public:
  explicit CaseSession(CTarveluneDoc& doc);
  ~CaseSession();

  /// The same object for as long as the document lives.
  oxaDocument& model() const { return *m_pCaseModel; }
  CaseOptions& options() { return m_options; }
  const CaseOptions& options() const { return m_options; }

  /// Empties the model. Whoever points into it lets go in `beforeReset`.
  void resetDocument();
  Hooks<> beforeReset;
  /// Also takes the widgets and props out of the views, which is `onRemoveFromViews`' work.
  void removeAllFromViews();
  Hooks<> onRemoveFromViews;

  const QString& getFilePath() const { return m_filePath; }
  void setFilePath(const QString& path);
  const QString& caseTitle() const { return m_caseTitle; }
  void setCaseTitle(const QString& name);

  /// Clearing it, as saving does, also clears the template changes and the changed version left.
  void SetModifiedFlag(bool modified);
  bool isModified() const { return m_bModified; }
  bool needsSave() const { return m_bModified && m_nMode != kReadOnlyMode; }
  /// Changes that may be made in a locked version too and are offered for saving on closing: a
  /// computed template, which also counts as a move, and objects moved or exchanged.
  void noteTemplateComputed() { m_templateComputed = m_objectsMoved = true; }
  void noteObjectsMoved() { m_objectsMoved = true; }
  bool hasTemplateChanges() const { return m_templateComputed || m_objectsMoved; }
  /// An editable version was left with changes unsaved: they stay in the case, to be saved from
  /// any version, a locked one too.
  void noteChangedVersionLeft() { m_changedVersionLeft = true; }
  bool hasChangedVersionLeft() const { return m_changedVersionLeft; }

  /// The mode asked for the case.
  int getMode() const { return m_nMode; }
  /// The mode in force, which a locked version makes read-only. The window calls it its edit state.
  int activeMode() const { return m_nActiveMode; }
  bool isEditable() const { return m_nActiveMode == kEditingMode; }
  void setMode(int mode, bool resetCameras, bool refreshTools);
  void setActiveMode(int mode, bool resetCameras, bool refreshTools);
  Hooks<> onRefreshTools;
  Hooks<> onResetCameras;

  int getActiveVersionIndex() const;
  bool isVersionLocked() const;
  /// The surface of the current version with exactly this name; the last of several.
  oxaPolyData* findObjectByName(const QString& name) const;

  /// While no jaw is chosen, widgets take it for the lower jaw and names for the upper.
  int currentJaw() const { return m_nCurrentJaw; }
  bool isUpperJaw() const { return m_nCurrentJaw == kUpperJaw; }
  bool isLowerJaw() const { return m_nCurrentJaw == kLowerJaw; }
  void setCurrentJaw(int jaw);
  Hooks<> beforeJawChange;
  Hooks<> afterJawChange;

  /// Case attributes go to the current version and are read from it, then from the case's layer.
  bool setCaseIntAttribute(int value, const AttributeKey& key);
  bool setCaseDoubleAttribute(double value, const AttributeKey& key);
  /// None if the attribute is missing or no number.
  std::optional<int> caseInt(const AttributeKey& key) const;
  std::optional<double> caseDouble(const AttributeKey& key) const;
  QString getCaseID() const;
  /// The case's owner.
  QString getUserID() const;

  /// Writes the options into the case's attributes, or reads them from there. False if one could
  /// not be written, or if one that every saved case has was missing.
  bool serializeSettings(bool write);
  /// For settings that are not in `CaseOptions`, or whose value lives in a view.
  Hooks<> beforeSettingsWrite;
  Hooks<> afterSettingsRead;
  /// The notes' history. Without a root element if the stored text is damaged; that text is then
  /// left in the case as it is.
  tinyxml2::XMLDocument& settingsXml() const { return *m_settingsXml; }

  CTarveluneDoc& document() const { return m_doc; }

 private:
  void addCommands();
  bool writeSettings();
  bool readSettings();

  CTarveluneDoc& m_doc;
  std::unique_ptr<oxaDocument> m_pCaseModel;
  std::unique_ptr<tinyxml2::XMLDocument> m_settingsXml;
  CaseOptions m_options;
  QString m_filePath;
  QString m_caseTitle;
  bool m_bModified = false;
  bool m_templateComputed = false;
  bool m_objectsMoved = false;
  bool m_changedVersionLeft = false;
  int m_nCurrentJaw = kNoJaw;
  int m_nMode = kEditingMode;
  int m_nActiveMode = kViewingMode;
};
