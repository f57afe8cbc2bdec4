/*
 * Times opening a large case, with and without its .mha files, and saving it again. Both
 * benchmarks get the case from caseFile, which on first use sets up the scratch home, then the
 * application, then saves the case; later calls return the same path.
 */
#include <benchmark/benchmark.h>

#include <QApplication>

#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/files/files.h"
#include "tests/support/large_case.h"
#include "tests/support/no_prompts.h"
#include "tests/support/test_files.h"

namespace {

test::NoPrompts prompts;

const QString& caseFile() {
  static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
  static char* arguments[] = {name, option, platform};
  // QApplication keeps references to the count and the arguments, so they are static, as the
  // application is never deleted.
  static int count = std::size(arguments);
  // It must outlive Qt's own statics.
  static const test::ScratchFolder folder;
  if (!qApp) {
    test::useScratchHome(folder);
    new QApplication(count, arguments);
  }
  static const QString file = test::saveLargeCase(folder.path(), prompts);
  return file;
}

void OpenCase(benchmark::State& state) {
  const QString file = caseFile();
  const bool cached = state.range();
  for (auto _ : state) {
    // Arg(0) deletes the .mha files in the case's folder before each opening; the deletion is
    // timed too.
    if (!cached) deleteFilesMatching(file.section('/', 0, -2), "*.mha");
    CTarveluneDoc doc(prompts);
    doc.storage().openCase(file);
  }
}

void SaveCaseAgain(benchmark::State& state) {
  const QString file = caseFile();
  CTarveluneDoc doc(prompts);
  doc.storage().openCase(file);
  for (auto _ : state) {
    // Set before each save, so that every iteration saves a case marked as modified.
    doc.session().SetModifiedFlag(true);
    doc.storage().saveCase();
  }
}

BENCHMARK(OpenCase)->ArgName("cached")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(SaveCaseAgain)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
