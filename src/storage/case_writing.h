#pragma once

#include <QString>
#include <optional>

class oxaDocument;
class UserPrompts;

// Both write the side files first and the file that refers to them last, each in one step. So the
// folder holds a whole case at every moment. They tell the user of a failure.

/// Writes the geometry file and its copy for the shell's upload, and only then removes the autosave
/// copy. Gives the file's MD5 digest.
std::optional<QString> writeCaseFiles(oxaDocument& model, const QString& geometryPath,
                                      UserPrompts& prompts);

bool writeAutosaveCopy(oxaDocument& model, const QString& geometryPath, UserPrompts& prompts);

/// Removes the temporary files that saves which were killed left beside the case's files; those of
/// a save that still runs, in whatever process, stay.
void removeAbandonedSaves(const QString& caseFile);
