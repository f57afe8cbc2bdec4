#pragma once

#include <QFileInfo>
#include <QString>

class oxaDocument;
struct CaseEnvironment;

/// The file name of the template of the case in `folder`, for the printer that it was designed for:
/// "<folder>/<folder's name><printer><offset>-Stent.stl", or "<folder>/<folder's name>-Stent.stl"
/// without a printer name. Names are made safe for a path first.
QString printerStentPath(const QString& folder, const QString& printerName, int printerOffset);

/// Loads the case in `caseFolder` into `model` and writes its template, in the case's coordinates,
/// beside the geometry file. Empty when nothing was written; `error` then says why. The case itself
/// is neither marked nor saved. `warning`, when given, gets what the user should know of a file
/// that was written: the fine facets that the template keeps in its coordinates; else it is
/// emptied.
QFileInfo exportStentForPrinter(const QString& caseFolder, oxaDocument& model,
                                const CaseEnvironment& environment, QString& error,
                                QString* warning = nullptr);
