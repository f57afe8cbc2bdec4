/*
 * Answers questions about saved cases that are asked by a single command line argument, such as
 * "-caseInformation=" with a path behind it. findQuery looks the prefix up in kQueries, and
 * answerCaseQuery hands the rest of the argument to the function found there. Each function loads
 * what it needs into documents of its own and returns either an answer or an error. writeAsVolCF
 * is the one that writes to the case, so it alone takes the folder's lock.
 */
#include "export/queries/case_queries.h"

#include <QCoreApplication>
#include <QDir>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "export/queries/case_comparison.h"
#include "export/queries/case_information.h"
#include "export/queries/query_json.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "storage/case_folder_lock.h"
#include "storage/case_identity.h"
#include "storage/case_paths.h"
#include "storage/case_reading.h"
#include "volume/volume_record.h"

namespace {

// Goes through the folder's geometry files in order of name and gathers the implants of all of
// them in one output. If one file cannot be read, a new answer with only the error is returned,
// and what was gathered before is dropped.
QueryAnswer listCaseImplants(const QString& path, const CaseEnvironment& environment) {
  QString ambiguity;
  const QString folder = locateCaseFolder(path, &ambiguity);
  if (!ambiguity.isEmpty()) return {.error = ambiguity};
  const QDir dir(folder);
  // A QDir made from an empty path means the working directory, so the listing must be skipped
  // when no folder was found; otherwise files from there could be taken for the case.
  const QStringList names = folder.isEmpty()
                                ? QStringList()
                                : dir.entryList({kGeometryFilePattern}, QDir::Files, QDir::Name);
  if (names.isEmpty()) return {.error = "no -geo.oxa file in " + path};

  QueryAnswer answer;
  for (const QString& name : names) {
    oxaDocument model;
    QString error;
    if (!restoreGeometry(model, dir.filePath(name), OnDamage::ChangeNothing, environment.prompts,
                         error)) {
      return {.error = "failed to read geo file: " + name + '\n' + error};
    }
    model.restoreVersionState();
    for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
      // Quadrant and position are written as adjoining digits: quadrant 1 and position 6 give
      // "16". Entries end in a semicolon without a line break, so several files still give one
      // line.
      answer.output += std::to_string(implant->quadrant) + std::to_string(implant->position) + ' ' +
                       implant->getCompany() + ", " + implant->getSeries() + ';';
    }
  }
  return answer;
}

QueryAnswer describeCase(const QString& path, const CaseEnvironment& environment) {
  QueryAnswer answer;
  oxaDocument model;
  if (loadGeometryFile(model, path, environment, answer.error)) {
    // The clipboard gets the bare JSON, while standard output gets a line break after it.
    answer.clipboard = getCaseInformation(model, environment.catalogue);
    answer.output = answer.clipboard + '\n';
  }
  return answer;
}

// The comparison is a template argument, so that each instance is a plain function with the
// signature that kQueries asks for.
template <std::string (&compare)(oxaDocument&, oxaDocument&)>
QueryAnswer compareCases(const QString& value, const CaseEnvironment& environment) {
  const QStringList paths = value.split(',');
  QueryAnswer answer;
  oxaDocument a, b;
  // A comma inside a path gives more than two parts and ends here as well. Below, the second case
  // is loaded only if the first one succeeded, so the error belongs to the first case that failed.
  if (paths.size() != 2) {
    answer.error =
        QCoreApplication::translate("CaseQuery", "Name two cases, with a comma between.");
  } else if (loadGeometryFile(a, paths[0], environment, answer.error) &&
             loadGeometryFile(b, paths[1], environment, answer.error)) {
    answer.output = compare(a, b) + '\n';
  }
  return answer;
}

// Asks for no more than the volume's header, which is enough for a name. The output stays empty if
// that fails.
QueryAnswer readIdentity(const QString& path, const CaseEnvironment& environment,
                         const std::function<QString(const oxaDocument&)>& identityOf) {
  QueryAnswer answer;
  oxaDocument model;
  if (loadVolumeFile(model, path, {.headerOnly = true}, environment, answer.error)) {
    answer.output = identityOf(model).toStdString();
  }
  return answer;
}

QueryAnswer getPotilaanNimi(const QString& path, const CaseEnvironment& environment) {
  QueryAnswer answer = readIdentity(path, environment, getFirstVolumePatientName);
  // Wrapped only after success, since a failed query must leave the output empty.
  if (answer.error.isEmpty()) answer.output = jsonText({{"PotilaanNimi", answer.output}});
  return answer;
}

// Gives the alias as bare text, neither as JSON nor with a line break.
QueryAnswer getPersonalIdentification(const QString& path, const CaseEnvironment& environment) {
  return readIdentity(path, environment, &oxaDocument::getAliasName);
}

QueryAnswer writeAsVolCF(const QString& path, const CaseEnvironment& environment) {
  // Held from before the case is read until it is written: a program that has the case open would
  // save over what is written here, and what it saves between would be lost.
  CaseFolderLock lock;
  QString holder;
  // The lock is declared outside this statement, as it has to last until the function ends. When
  // no folder is found, nothing is locked and the load below is tried all the same.
  if (const QString folder = locateCaseFolder(path);
      !folder.isEmpty() && !lock.take(folder, &holder)) {
    return {.error = QCoreApplication::translate(
                         "CaseQuery",
                         "The case is open in another planning program (%1) and stays as it was. "
                         "Close it there first.")
                         .arg(holder)};
  }
  // Loading, the check of the volume and the check of the meshes all come before the write, so a
  // refusal by any of them leaves the file untouched.
  QueryAnswer answer;
  oxaDocument model;
  // Written back with every implant it holds, a second one at a tooth too, which the window's
  // opening would leave out.
  if (!loadGeometryFile(model, path, environment, answer.error, SharedTeeth::KeepAll) ||
      !isVolumeFileReadable(model, environment, answer.error))
    return answer;
  // The older layout has no reference by which a missing scan could come back.
  if (std::ranges::all_of(model.getPolyDataList(Scope::AllVersions), &oxaPolyData::getMesh) &&
      model.writeGeometryFile(model.fileName, environment.prompts, false, true)) {
    // The output is the path of the written file. A case without any surface gets here too,
    // because all_of holds for an empty list.
    return {model.fileName.toStdString()};
  }
  return {.error = QCoreApplication::translate(
                       "CaseQuery", "'%1' lacks a scan or cannot be written, and stays as it was.")
                       .arg(model.fileName)};
}

// The first matching prefix wins. The closing "=" belongs to the prefix and keeps "-caseCompare="
// from matching "-caseComparePair=".
constexpr struct Query {
  const char* prefix;
  QueryAnswer (&answer)(const QString& value, const CaseEnvironment&);
  // Must agree with whether the function fills QueryAnswer::clipboard: answersOnClipboard reads
  // this flag without running the query.
  bool clipboard = false;
} kQueries[] = {
    {"-listImplants=", listCaseImplants},
    {"-caseInformation=", describeCase, true},
    {"-caseCompare=", compareCases<getCaseCompare>},
    {"-caseComparePair=", compareCases<getCaseComparePair>},
    {"-getPotilaanNimi=", getPotilaanNimi},
    {"-getPersonalIdentification=", getPersonalIdentification},
    {"-writeAsVolCF=", writeAsVolCF},
};

const Query* findQuery(const QString& argument) {
  for (const Query& query : kQueries) {
    if (argument.startsWith(query.prefix, Qt::CaseInsensitive)) return &query;
  }
  return nullptr;
}

}  // namespace

bool isCaseQuery(const QString& argument) { return findQuery(argument) != nullptr; }

bool answersOnClipboard(const QString& argument) {
  const Query* query = findQuery(argument);
  return query && query->clipboard;
}

std::optional<QueryAnswer> answerCaseQuery(const QString& argument,
                                           const CaseEnvironment& environment) {
  const Query* query = findQuery(argument);
  // An empty optional says that the argument is no case query; a query that fails returns an
  // answer with its error set.
  if (!query) return {};
  // Takes all that follows the first "=", so a path may itself contain that sign:
  // "-listImplants=a=b" asks about "a=b".
  return query->answer(argument.section('=', 1), environment);
}
