// The surgical plan of four implants on the phantom, and the Travex edition's of six, from the
// click to the PDF beside the case: pictures of every implant, the page, the lock of the version
// with its save, and the printing. Each should stay under 5 s.

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "casefile/document/document.h"
#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/implants/implant_planner.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "storage/new_case.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/edition.h"
#include "tests/support/bench_application.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tests/support/sample_implant.h"
#include "tests/support/view_grid.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "volume/volume_data.h"

namespace {

/// Says yes and chooses nothing.
struct Agreeing final : UserPrompts {
  PromptAnswer show(const Prompt& prompt) override {
    return {prompt.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok};
  }
  QStringList chooseFiles(const FileRequest&) override { return {}; }
};

struct CoronalPicture : IApplicationServices {
  explicit CoronalPicture(CTarveluneView& view) : view(view) {}
  QImage grabMainWindowImage(int width, bool) override {
    return view.getRenderWidget()->capture().scaledToWidth(width);
  }
  CTarveluneView& view;
};

/// The widgets want their application first.
struct WithQt {
  WithQt() { test::startQt(); }
};

struct PlannedCase : WithQt {
  PlannedCase(std::initializer_list<int> teeth, Edition edition) {
    doc.account().edition = edition;
    catalogue = buildRepositories({}, prompts, sampleCataloguePath());
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    test::showInGrid(window, volume, coronal, axial, sagittal, {900, 700});

    shell->store = QString::fromStdString((folder / "cases").string());
    test::makeCasesThrough(doc, shell);
    doc.surroundings().application = &pictures;
    doc.exports().showReport = [](const QString&) { return true; };
    doc.exports().reportPrinted.add([this](bool) { loop.quit(); });
    test::showImported(doc, test::imageOf(phantom::makeVolume()));
    doc.session().setCurrentJaw(kLowerJaw);
    doc.session().SetModifiedFlag(true);
    doc.storage().saveCase(false, false, false);
    doc.session().setMode(kEditingMode, false, false);
    for (const int tooth : teeth) {
      doc.implants().insertImplantFromDescription(3, tooth, kSampleImplant);
    }
  }

  bool print() {
    if (!doc.exports().exportSurgicalPlan()) return false;
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
  }

  test::CapturedDiagnostics quiet;
  test::ScratchFolder folder;
  Agreeing prompts;
  Catalogue catalogue;
  ScopedImplantEnvironment environment;
  CTarveluneDoc doc{prompts};
  QWidget window;
  vtkView_1 volume{doc.sliceViews().group()};
  vtkView_2 coronal{doc.sliceViews().group()};
  vtkView_3 axial{doc.sliceViews().group()};
  vtkView_4 sagittal{doc.sliceViews().group()};
  CoronalPicture pictures{coronal};
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  QEventLoop loop;
};

void SurgicalPlanOfFourImplants(benchmark::State& state) {
  PlannedCase planned({4, 5, 6, 7}, Edition());
  for (auto _ : state) {
    if (!planned.print()) state.SkipWithError("the plan was not written");
  }
}
BENCHMARK(SurgicalPlanOfFourImplants)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void TravexPlanOfSixImplants(benchmark::State& state) {
  PlannedCase planned({2, 3, 4, 5, 6, 7}, Edition(2));
  for (auto _ : state) {
    if (!planned.print()) state.SkipWithError("the plan was not written");
  }
}
BENCHMARK(TravexPlanOfSixImplants)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
