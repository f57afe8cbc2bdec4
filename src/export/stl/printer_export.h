#pragma once

#include <QFileInfo>
#include <QString>

#include <functional>

class oxaDocument;
class oxaPolyData;
struct CaseEnvironment;

/// The file name of the template of the case in `folder`, for the printer that it was designed for:
/// "<folder>/<folder's name><printer><offset>-Stent.stl", or "<folder>/<folder's name>-Stent.stl"
/// without a printer name; with `jaw` ("UJ", "LJ"), "-<jaw>" before "-Stent.stl". Names are made
/// safe for a path first.
QString printerStentPath(const QString& folder, const QString& printerName, int printerOffset,
                         const QString& jaw = {});

/// What to tell of `path`, a file under the case's one template name found beside the files of a
/// case that has a template on each jaw.
QString earlierTemplateWarning(const QString& path);

/// Why a jaw's computed template, in a case that `model` holds, is not to be printed unasked;
/// empty where it may be.
using PrintRefusal = std::function<QString(const oxaPolyData& stent)>;

/// Loads the case in `caseFolder` into `model` and writes its template as
/// `writeStentsForPrinter` does.
QFileInfoList exportStentForPrinter(const QString& caseFolder, oxaDocument& model,
                                    const CaseEnvironment& environment, QString& error,
                                    QString* warning = nullptr);

/// Writes the template of the case that `model` holds, read from `caseFolder`, in the case's
/// coordinates, beside the geometry file: a jaw's computed template before any other "Stent"
/// object; where the case holds a computed template on each jaw, each to a file of its own that
/// names its jaw. Empty when nothing was written; `error` then says why. Every template is judged
/// before any file is written, by `refusal` too where given, so that a refused one leaves none,
/// and the files take their names together: one that cannot be written leaves every name as it
/// was. The case itself is neither marked nor saved. `warning`, when given, gets what the user
/// should know of the files that were written: a file of the case's one name left beside the
/// jaws' files (which is kept); else it is emptied.
QFileInfoList writeStentsForPrinter(const oxaDocument& model, const QString& caseFolder,
                                    QString& error, QString* warning = nullptr,
                                    const PrintRefusal& refusal = {});
