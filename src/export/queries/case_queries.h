#pragma once

#include <QString>
#include <optional>
#include <string>

#include "storage/case_environment.h"

// The questions that the command line may ask about saved cases. They need no display and no shell.
// A path is a case folder, a file in it, or the name of a folder in the case store.

struct QueryAnswer {
  /// For standard output, as it stands. A failure has none: nothing there may pass for an answer.
  std::string output = {};
  /// For standard error. A run with an error must end with a non-zero exit code and print nothing
  /// on standard output.
  QString error = {};
  /// For standard error too, of a run that answered: what the user should know of what it wrote.
  QString warning = {};
  /// For the clipboard as well, behind what it holds, once the answer is on standard output.
  std::string clipboard = {};
};

/// Whether the argument begins with "-listImplants=", "-caseInformation=", "-caseCompare=",
/// "-caseComparePair=", "-getPotilaanNimi=", "-getPersonalIdentification=" or "-writeAsVolCF=", in
/// any letter case.
bool isCaseQuery(const QString& argument);

/// Whether the query's answer goes to the clipboard as well: "-caseInformation=" in any letter
/// case.
bool answersOnClipboard(const QString& argument);

/// None for an argument that is no case query.
std::optional<QueryAnswer> answerCaseQuery(const QString& argument,
                                           const CaseEnvironment& environment);
