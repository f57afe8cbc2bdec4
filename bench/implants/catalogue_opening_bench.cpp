#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "catalogue/catalogue.h"
#include "catalogue/database/sql_db.h"
#include "support/prompts/user_prompts.h"

namespace {

class SilentPrompts final : public UserPrompts {
 public:
  PromptAnswer show(const Prompt&) override { return {QMessageBox::Ok}; }
  QStringList chooseFiles(const FileRequest&) override { return {}; }
};

/// The scan bodies' benchmarks may have made it already.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

/// The sample catalogue with each of its implants 48 times, each with a copy of its model: about
/// 2,000 implants and 220 MB, as a catalogue of several makers.
struct LargeCatalogue {
  LargeCatalogue() {
    ensureApplication();
    QFile::copy(sampleCataloguePath(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
      auto seed = QSqlDatabase::addDatabase("QSQLITE", "seed");
      seed.setDatabaseName(path);
      seed.open();
      QSqlQuery query(seed);
      query.exec(
          "WITH RECURSIVE copies(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM copies WHERE k < 47)"
          " INSERT INTO implant (company_id, series_id, order_code, diameter, length, color)"
          " SELECT company_id, series_id, order_code || '#' || k, diameter, length, color"
          " FROM implant, copies");
      query.exec(
          "INSERT INTO implant_model SELECT i.id, m.polfile FROM implant i"
          " JOIN implant o ON o.company_id = i.company_id"
          " AND o.order_code = substr(i.order_code, 1, instr(i.order_code, '#') - 1)"
          " JOIN implant_model m ON m.implant_id = o.id WHERE instr(i.order_code, '#') > 0");
      query.exec("SELECT count(*) FROM implant_model");
      if (query.next()) models = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("seed");
  }
  QTemporaryDir folder;
  QString path = QDir(folder.path()).filePath("catalogue.db");
  int models = 0;
};

LargeCatalogue& large() {
  static LargeCatalogue instance;
  return instance;
}

// Opening the catalogue as the program does, until it is offered; its check for damage runs on.
void BM_OpenALargeCatalogue(benchmark::State& state) {
  LargeCatalogue& catalogue = large();
  SilentPrompts prompts;
  for (auto _ : state) {
    Catalogue opened = buildRepositories({}, prompts, catalogue.path);
    benchmark::DoNotOptimize(opened);
    state.PauseTiming();
    opened = {};
    state.ResumeTiming();
  }
  state.counters["models"] = catalogue.models;
}

// The check for damage, which reads every table and model once, on a thread of its own.
void BM_SurveyALargeCatalogue(benchmark::State& state) {
  LargeCatalogue& catalogue = large();
  const db::SqlDB database(catalogue.path);
  for (auto _ : state) benchmark::DoNotOptimize(database.surveyDamage());
  state.counters["models"] = catalogue.models;
}

// Each iteration waits, untimed, for the check that it started.
BENCHMARK(BM_OpenALargeCatalogue)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SurveyALargeCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace
