#pragma once

#include <QPointer>

#include "planning/hooks.h"

class CTarveluneDoc;
class QDlgVersionSelect;

/// The versions of the planning: making one, switching, locking and deleting, and their list.
class CaseVersions {
 public:
  explicit CaseVersions(CTarveluneDoc& doc);
  ~CaseVersions();

  /// The new version goes on with the objects as they are; the old one stays as it was last saved.
  void saveAsNewVersion();

  /// False for a deleted version and for an index that is none.
  bool switchToVersion(int index);
  /// The version's objects must leave the views. Its state is stored.
  Hooks<> beforeVersionLeft;
  /// The new version's settings are read; `CaseLoading`'s stages follow.
  Hooks<> afterVersionEntered;

  /// False if the save fails.
  bool setVersionLock(int index, bool save, bool lock, bool upload);

  void showVersionSelectDialog();

 private:
  void addCommands();
  bool mayCreateVersion();
  bool settleUnsavedChanges();
  void applyLock(int index, bool lock);
  void changeComment(int index, const QString& comment);
  /// After a version was added, entered, locked or deleted.
  void versionsChanged();

  CTarveluneDoc& m_doc;
  QPointer<QDlgVersionSelect> m_dialog;
};
