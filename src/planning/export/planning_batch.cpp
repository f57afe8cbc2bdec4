#include "planning/export/planning_batch.h"

#include <QDir>

#include "casefile/document/document.h"
#include "export/cad/planning_cad.h"
#include "export/stl/transformed_stl.h"
#include "implants/implant_lookups.h"
#include "implants/kits/required_sleeves.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/tarvelune_doc.h"
#include "storage/case_environment.h"
#include "storage/case_reading.h"
#include "support/files/files.h"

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
  doc.account().edition = environment.edition;
  // A batch run reads no account: its files, the STL and the CAD file alike, hold the template.
  doc.account().settings.cf602Flag = true;
  CaseSession& session = doc.session();
  if (!loadGeometryFile(session.model(), caseFolder, environment, error)) return {};
  session.serializeSettings(false);

  // Nobody is there to be told, and the case is not saved: the rule changes only the files.
  enforceKitSleeveLengths(getImplants(session.model(), Scope::CurrentVersion), nullptr);
  const QString folder =
      QFileInfo(caseFolder).isDir() ? caseFolder : QFileInfo(caseFolder).absolutePath();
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
