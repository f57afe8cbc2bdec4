#pragma once

#include <QFileInfo>
#include <QString>

struct CaseEnvironment;

/// The planning of the case in `caseFolder` written beside its geometry file, in the frame of the
/// interactive export, as "<case>-#V<version>-all.3dm" for the format "3dm" (or none) and as the
/// combined STL with its component folder for "stl". `userId` is the user's on whose behalf the
/// files are made. The case is neither marked nor saved; a kit's required sleeve length changes
/// only what is written. Empty when nothing was written; `error` then says why, also where a
/// template file would keep fine facets in its coordinates.
QFileInfo exportPlanningBatch(const QString& caseFolder, const QString& userId,
                              const QString& format, const CaseEnvironment& environment,
                              QString& error);
