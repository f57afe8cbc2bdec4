#pragma once

#include <QString>
#include <vector>

class oxaDocument;
class UserPrompts;

/// Whether the index is that of a version, deleted or not, and not of the case's layer.
bool isVersion(const oxaDocument& model, int index);

/// Makes a new version current that holds the objects as they are. The old one goes back to how it
/// was last saved; if no file tells that, it keeps copies. False, changing nothing, if it can have
/// neither, which the user is told.
bool branchVersion(oxaDocument& model, const QString& comment, const QString& geometryPath,
                   UserPrompts& prompts);

/// Records who did it and when. Locking also fixes the version's implants, and unlocking leaves
/// them fixed.
void setVersionLocked(oxaDocument& model, int index, bool locked);
void toggleVersionDeleted(oxaDocument& model, int index);
/// Deleted versions do not count.
bool areAllVersionsLocked(const oxaDocument& model);

/// Whether no version has a later export of that kind. Index 0 stands for the current version.
bool isLatestX1Export(const oxaDocument& model, int index);
bool isLatestSurgicalExport(const oxaDocument& model, int index);

/// A version as its list shows it.
struct VersionSummary {
  int index = 0;
  int objectCount = 0;
  /// In local time, with the release that saved it. These three may be empty.
  QString saved = {};
  QString comment = {};
  QString creator = {};
  /// 0 for none.
  int parent = 0;
  bool current = false;
  bool locked = false;
  bool deleted = false;
  bool hasLatestX1Export = false;
  bool hasLatestSurgicalExport = false;
  /// Whether the model's user may lock, unlock and delete it.
  bool mayChange = false;
};
std::vector<VersionSummary> listVersions(oxaDocument& model);
