#pragma once

#include "casefile/texts/user_strings.h"
#include "storage/implant_migration.h"

class oxaDocument;
struct CaseEnvironment;

/// Makes a model that was just read ready for use: chooses the current version, repairs what older
/// releases left and links the objects with their meshes. It changes no version's dates.
void migrateAfterOpen(oxaDocument& model, const CaseEnvironment& environment,
                      SharedTeeth sharedTeeth = SharedTeeth::KeepFirst);

/// Whether the case has nothing but the one layer of the time before versions.
bool needsMigrationToVersions(const oxaDocument& model);
/// Moves objects and settings into a first version. False if the case has no record of settings.
bool migrateToVersions(oxaDocument& model);

/// False if the source lacks the key or is the target.
bool moveUserString(ON_Object& source, const AttributeKey& key, ON_Object& target);
