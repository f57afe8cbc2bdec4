#pragma once

#include <QFileInfo>
#include <QString>

struct CaseEnvironment;

/// The planning of the case in `caseFolder` written beside its geometry file, in the frame of the
/// interactive export, as "<case>-#V<version>-all.3dm" for the format "3dm" (or none) and as the
/// combined STL with its component folder for "stl". `userId` is the user's on whose behalf the
/// files are made. The case is neither marked nor saved; a kit's required sleeve length changes
/// only what is written. Empty when nothing was written; `error` then says why, also where a
/// template file would keep fine facets in its coordinates, and where the export in the window
/// would ask first: the template that the files hold no longer fits the planning, or the model
/// scan was never matched to the CT. As there, a version with more than one implant at a tooth is
/// refused: the case is read with all of them.
QFileInfo exportPlanningBatch(const QString& caseFolder, const QString& userId,
                              const QString& format, const CaseEnvironment& environment,
                              QString& error);

/// The template of the case in `caseFolder` for the printer, as `exportStentForPrinter` writes
/// it, but refused where the export in the window would ask first: a jaw's computed template
/// that no longer fits the planning or holds no sleeve for an implant, one of a version without
/// implants or on a model scan never matched to the CT, and a version with more than one implant at
/// a tooth, as the window's export refuses it. A kit's required sleeve length counts as
/// the window's export sets it; the case is neither changed nor saved. `warning` as there.
QFileInfoList exportStentBatch(const QString& caseFolder, const CaseEnvironment& environment,
                               QString& error, QString* warning = nullptr);
