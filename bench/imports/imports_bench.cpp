/*
 * Times the import of a partner's order from a folder on disk into a new document. The folder,
 * with the order's XML and its three STL files, is written once at the first request, together
 * with the application, and is read again by each iteration. After the loop the peak memory of the
 * process is reported beside the time.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>

#include "casefile/document/document.h"
#include "planning/case/case_session.h"
#include "planning/import/partner_order_import.h"
#include "planning/tarvelune_doc.h"
#include "tests/support/no_prompts.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"

// A partner's order of three models of 400,000 triangles each, read, reduced and placed.
// Target: under 8 s and under 2 GB at the peak.

namespace {

test::NoPrompts prompts;

// The model file names must match those that orderFolder writes, since the order refers to its
// meshes by them.
constexpr char kOrder[] = R"(<Order><OrderInfo><ThreeShapeOrderNo>1</ThreeShapeOrderNo></OrderInfo>
<ModelElements>
<ModelElement displayName="Upper"><ModelFileName>Upper_Antagonist.stl</ModelFileName><TypeIDs uNN="8"/></ModelElement>
<ModelElement displayName="Lower"><ModelFileName>Lower_Preparation.stl</ModelFileName><TypeIDs uNN="30"/></ModelElement>
<ModelElement displayName="Pre"><ModelFileName>Lower_PrePreparation.stl</ModelFileName><TypeIDs uNN="30"/></ModelElement>
</ModelElements></Order>)";

// The scratch home is set before the application is made, so that Qt starts with it. One scan is
// written under all three names, and later calls just return the folder.
const test::ScratchFolder& orderFolder() {
  static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
  static char* arguments[] = {name, option, platform};
  static int count = std::size(arguments);
  static const test::ScratchFolder folder;
  if (!qApp) {
    test::useScratchHome(folder);
    new QApplication(count, arguments);
    test::writeBytes(folder / "order.3ox", kOrder);
    const CFlatMesh scan = test::meshOf(phantom::makeScan({.triangles = 400'000}));
    for (const char* file :
         {"Upper_Antagonist.stl", "Lower_Preparation.stl", "Lower_PrePreparation.stl"}) {
      scan.writeBinaryStl(folder / file);
    }
  }
  return folder;
}

void ImportPartnerOrder(benchmark::State& state) {
  // Asking for the folder here keeps the making of its files out of the measured time.
  const QString folder = QString::fromStdString(orderFolder().path());
  for (auto _ : state) {
    CTarveluneDoc doc(prompts);
    QStringList problems;
    if (!importPrentixOrder(doc, folder, problems)) state.SkipWithError("the order was not read");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives the peak in kilobytes, so 2,097,152 becomes 2. It covers the process since its
  // start, including the making of the scan.
  state.counters["peakGB"] = usage.ru_maxrss / 1024.0 / 1024.0;
}

BENCHMARK(ImportPartnerOrder)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
