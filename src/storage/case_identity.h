#pragma once

#include <QString>

#include "support/settings/edition.h"

class oxaDocument;
struct ShellCaseInfo;
namespace zarn {
class ICommObject;
}

/// Whether the shell knows the case.
bool hasCaseId(const oxaDocument& model);
bool isDemoCase(const oxaDocument& model);

/// Both write to the case's layer. False, writing nothing, for an empty id and for the stored one.
bool updateCaseID(oxaDocument& model, const QString& caseId);
bool updateUserID(oxaDocument& model, const QString& userId);
/// A case folder whose name begins with a number above 0 is named for its case.
void adoptCaseIdOfFolder(oxaDocument& model, const QString& caseFile);

/// Takes over what the shell knows of the patient; what it leaves empty stays.
void adoptShellCaseInfo(oxaDocument& model, const ShellCaseInfo& info, Edition edition);

/// Empty without a volume.
QString getFirstVolumePatientName(const oxaDocument& model);
/// The patient ID of the first volume's series; empty without a volume or an ID.
QString getFirstVolumePatientId(const oxaDocument& model);

/// The case as reports and messages name it.
struct CaseInfo {
  QString firstName;
  QString secondName;
  QString aliasDetail;
  QString birthday;
  /// In local time, in the system's long format.
  QString creationDate;
  /// Empty unless the shell knows it.
  QString ownerName;
};
CaseInfo getCaseInfo(const oxaDocument& model, zarn::ICommObject* shell = nullptr);
