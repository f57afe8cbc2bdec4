#pragma once

#include <QString>

#include "storage/implant_migration.h"

class oxaDocument;
class UserPrompts;
struct CaseEnvironment;
struct VolumeRecordOptions;

// These read files into a case model and say in `error` why they could not. A file counts as read
// only if all of it was: objects of an unknown kind are a failure, since a save would drop them.

/// Replaces the model's tables. After a failure they hold what is sound.
bool readVolumeFile(oxaDocument& model, const QString& path, VolumeRecordOptions options,
                    UserPrompts& prompts, QString& error);

enum class OnDamage { KeepSoundPart, ChangeNothing };

/// Adds the objects of a geometry file to the model and takes over its layers. The side files must
/// have been read.
bool restoreGeometry(oxaDocument& model, const QString& path, OnDamage onDamage,
                     UserPrompts& prompts, QString& error);

/// Gives the surfaces that name a picture file their texture. A picture that is not where it was is
/// looked for in `folder`.
void resolveTextureFiles(oxaDocument& model, const QString& folder);

/// Lets the model build the implants' meshes from the catalogue, if there is one.
void useCatalogue(oxaDocument& model, const CaseEnvironment& environment);

// Loaders for a model of one's own. `path` is a case folder, a file in one, or the name of a folder
// in the case store.

/// The planning with its scans, but without the volume. `sharedTeeth` says what becomes of a second
/// implant at a tooth of a version.
bool loadGeometryFile(oxaDocument& model, const QString& path, const CaseEnvironment& environment,
                      QString& error, SharedTeeth sharedTeeth = SharedTeeth::KeepFirst);
/// Why the volume file `volumeFile` of the case is lost: it is missing while the case had a CT.
/// Every save writes the volume file before the geometry file, so a case whose planning is bound to
/// the bone (implants or nerve canals, in a case not built around a partner's order) lacks it only
/// where it was lost.
/// Empty where it is not lost.
QString lostVolumeFile(const oxaDocument& model, const QString& volumeFile);
/// Whether the CT of the case whose geometry file the model was read from (`model.fileName`) can be
/// read whole from its volume file, as the window reads it on opening; true for a case without one
/// that never had a CT. The window opens a case whose CT cannot be read, or whose volume file is
/// lost, read-only, and nothing that writes may go on without it: `error` then says so, and why.
bool isVolumeFileReadable(const oxaDocument& model, const CaseEnvironment& environment,
                          QString& error);
/// The volumes and the case's own attributes, as they were when the case was created.
bool loadVolumeFile(oxaDocument& model, const QString& path, const VolumeRecordOptions& options,
                    const CaseEnvironment& environment, QString& error);
