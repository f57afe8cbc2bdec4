#include "planning/export/planning_batch.h"

#include <QDir>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "export/cad/planning_cad.h"
#include "export/stl/printer_export.h"
#include "export/stl/transformed_stl.h"
#include "implants/implant_lookups.h"
#include "implants/kits/required_sleeves.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/tarvelune_doc.h"
#include "storage/case_environment.h"
#include "storage/case_reading.h"
#include "support/dental/object_names.h"
#include "support/files/files.h"

namespace {

const QString kNothingWrittenUnasked = QStringLiteral(
    "Nothing was written: without a question answered, the planning is written only where its "
    "model scan was matched to the CT. The export in the window asks whether to write it all the "
    "same.");

// The case as a batch reads it: without an account its files, the STL and the CAD file alike,
// hold the template, and a kit's sleeve length is the one that the kit requires. Nobody is there
// to be told, and the case is not saved: the rule changes only the files.
bool loadCase(CTarveluneDoc& doc, const QString& caseFolder, const CaseEnvironment& environment,
              QString& error) {
  doc.account().edition = environment.edition;
  doc.account().settings.cf602Flag = true;
  CaseSession& session = doc.session();
  // With every implant the file holds: the window's opening would leave a second one at a tooth
  // out, with the user told, and the export below would then see nothing to refuse.
  if (!loadGeometryFile(session.model(), caseFolder, environment, error, SharedTeeth::KeepAll) ||
      !isVolumeFileReadable(session.model(), environment, error))
    return false;
  session.serializeSettings(false);
  // What the window's exports refuse, whatever is answered, the batch refuses too.
  if (std::optional<QString> refusal = doc.exports().productionRefusalUnasked()) {
    error = *refusal;
    return false;
  }
  enforceKitSleeveLengths(getImplants(session.model(), Scope::CurrentVersion), nullptr);
  return true;
}

}  // namespace

QFileInfo exportPlanningBatch(const QString& caseFolder, const QString& userId,
                              const QString& format, const CaseEnvironment& environment,
                              QString& error) {
  const QString kind = format.trimmed().toLower();
  if (!kind.isEmpty() && kind != QLatin1String("3dm") && kind != QLatin1String("stl")) {
    error = QStringLiteral("The format \"%1\" is neither 3dm nor stl.").arg(format);
    return {};
  }
  CTarveluneDoc doc(environment.prompts);
  doc.account().userId = userId;
  CaseSession& session = doc.session();
  if (!loadCase(doc, caseFolder, environment, error)) return {};
  // What the window asks about before it writes the planning is refused here.
  if (std::optional<QString> refusal = doc.exports().templateRefusalUnasked(false)) {
    error = *refusal;
    return {};
  }
  if (const QStringList unmatched = doc.alignment().unmatchedModelTexts(); !unmatched.isEmpty()) {
    error = unmatched.join('\n') + "\n\n" + kNothingWrittenUnasked;
    return {};
  }
  // Beside the file that was read, wherever the case was named.
  const QString folder = QFileInfo(session.model().fileName).absolutePath();
  QString caseId = fileNamePart(session.getCaseID());
  if (caseId.isEmpty()) caseId = fileNamePart(QDir(folder).dirName());
  const QString name =
      caseId + QStringLiteral("-#V") + QString::number(session.getActiveVersionIndex());
  const QString base = folder + '/' + name + QStringLiteral("-all");

  if (kind == QLatin1String("stl")) {
    ON_Xform frame;
    if (!doc.exports().writePlanningStl(base + QStringLiteral(".stl"), name, true, false, frame,
                                        error)) {
      if (error.isEmpty()) error = QStringLiteral("The planning could not be written as STL.");
      return {};
    }
    return QFileInfo(base + QStringLiteral(".stl"));
  }
  PlanningCadInput input = doc.exports().planningCadInput(false);
  input.prompts = nullptr;
  if (!exportPlanningCad(session.model(), base + QStringLiteral(".3dm"), input, &error)) return {};
  return QFileInfo(base + QStringLiteral(".3dm"));
}

QFileInfoList exportStentBatch(const QString& caseFolder, const CaseEnvironment& environment,
                               QString& error, QString* warning) {
  if (warning) warning->clear();
  CTarveluneDoc doc(environment.prompts);
  CaseSession& session = doc.session();
  if (!loadCase(doc, caseFolder, environment, error)) return {};
  // Each jaw's template is judged as the window judges it with that jaw chosen. One under another
  // name records no planning of its own, but the window exports it as the case's jaw's all the
  // same, and asks about a version without implants and a scan never matched.
  const auto refusal = [&](const oxaPolyData& stent) -> QString {
    const QString name = getObjectUserDataNameW(&stent);
    if (name == QLatin1String(kStentNames.upper)) {
      session.setCurrentJaw(kUpperJaw);
    } else if (name == QLatin1String(kStentNames.lower)) {
      session.setCurrentJaw(kLowerJaw);
    }
    return doc.exports().templateRefusalUnasked().value_or(QString());
  };
  return writeStentsForPrinter(session.model(), caseFolder, error, warning, refusal);
}
