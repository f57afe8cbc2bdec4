#include "app/batch.h"

#include <iostream>

#include "app/catalogue_services.h"
#include "app/command_line.h"
#include "app/start.h"
#include "app/translations.h"
#include "casefile/document.h"
#include "export/queries/case_queries.h"
#include "export/stl/printer_export.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "support/prompts/dialog_prompts.h"

namespace {

bool begins(const QString& argument, const char* prefix) {
  return argument.startsWith(prefix, Qt::CaseInsensitive);
}

QueryAnswer answer(const QString& request, const CaseEnvironment& environment) {
  if (auto answer = answerCaseQuery(request, environment)) return *answer;
  if (begins(request, "-exportStentSTL=")) {
    QueryAnswer written;
    oxaDocument model;
    const QFileInfo file = exportStentForPrinter(request.mid(request.indexOf(QLatin1Char('=')) + 1),
                                                 model, environment, written.error);
    if (file.filePath().isEmpty() && written.error.isEmpty())
      written.error = "Nothing was written.";
    written.output = file.filePath().toStdString();
    return written;
  }
  return {.error = "Nothing was written: this export is not available from the command line."};
}

}  // namespace

bool isBatchRequest(const QString& argument) {
  return isCaseQuery(argument) || begins(argument, "-exportStentSTL=") ||
         begins(argument, "-exportPlanningCAD=") || begins(argument, "-exportPlanningSTL=");
}

int runBatch(const CommandLine& line) {
  logfile::setDiagnosticStream(std::cerr);
  DialogPrompts prompts;
  prompts.setUnattended(true);
  Translations translations;
  if (!line.language.isEmpty()) translations.loadTranslations(line.language);

  AccountSettings account;
  account.edition = line.edition();
  const CatalogueServices services(account, prompts);
  const QueryAnswer result =
      answer(line.batchRequest, {prompts, &services.catalogue, account.edition});

  std::cout << result.output << std::flush;
  if (!result.error.isEmpty()) std::cerr << result.error.toStdString() << '\n';
  return result.error.isEmpty() && std::cout ? kExitNormal : kExitFailure;
}
