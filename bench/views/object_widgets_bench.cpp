#include <benchmark/benchmark.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <QTest>
#include <functional>

#include "bench/views/on_screen.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/support/bench_application.h"
#include "tests/support/slice_scenes.h"
#include "tests/views/fake_case.h"
#include "tests/views/fake_widget_host.h"
#include "views/frames/slice_frames.h"
#include "widgets/viewport.h"

namespace {

constexpr double kRadius = 30;

/// A scan of a million triangles in an axial view of 900 x 500 pixels.
struct ScanInView {
  explicit ScanInView(ObjectRole role) {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetRadius(kRadius);
    sphere->SetThetaResolution(708);
    sphere->SetPhiResolution(709);
    sphere->Update();
    scan.setPolyData(sphere->GetOutput());
    getOxaUserData(&scan);
    objectHost.roles[&scan] = role;
    objectHost.active = &scan;

    axial.resize(900, 500);
    axial.show();
    if (!QTest::qWaitForWindowExposed(&axial)) return;
    axial.showSlicesOf(test::volumeOf<short>({-40, -40, -39}, {1, 1, 1}, {81, 81, 81},
                                             [](const Point3d& p) { return 10 * p.x(); }));
    axial.resetCamera(false);
    axial.setParallelScale(40, false);
    buildPipeline(scan).widgets().addWidget(axial, objectHost).SetEnabled(true);
    axial.renderView(true);
  }

  void send(unsigned long event, double radius, int step) {
    const Point3d at = worldToDisplay(
        *axial.getRenderer(), {radius * std::cos(step * 0.01), radius * std::sin(step * 0.01), 0});
    axial.getInteractor()->SetEventInformation(qRound(at.x()), qRound(at.y()));
    axial.getInteractor()->InvokeEvent(event);
  }

  test::FakeCase host;
  DialogPrompts prompts;
  ViewGroup views{host, host, prompts};
  vtkView_3 axial{views};
  test::FakeWidgetHost objectHost{host, prompts};
  oxaPolyData scan;
};

/// Times `move` until what it drew is on the screen, with the render and the window's putting its
/// picture there apart.
void timeOnScreen(benchmark::State& state, ScanInView& scene, const std::function<void()>& move) {
  bench::OnScreen screen({&scene.axial}, scene.axial);
  bench::OnScreen::Breakdown breakdown;
  for (auto _ : state) {
    screen.mark();
    move();
    if (!screen.show()) {
      state.SkipWithError("the window did not put the picture on the screen");
      break;
    }
    breakdown.add(screen);
  }
  breakdown.report(state, "renderWait", "render");
}

// Target: under 5 ms, until the move is on the screen. A drag renders at each step, which a
// hidden view leaves out.
void MouseMove(benchmark::State& state, ObjectRole role, double radius, bool dragged, bool drawn) {
  test::startQt();
  ScanInView scene(role);
  oxaBoxWidget& box = *buildPipeline(scene.scan).widgets().findBoxWidget(scene.axial);
  scene.send(vtkCommand::MouseMoveEvent, radius, 0);
  if (dragged) scene.send(vtkCommand::LeftButtonPressEvent, radius, 0);
  if (!box.hasContour() || box.isDragging() != dragged) state.SkipWithError("not set up");
  scene.axial.setVisible(drawn);
  int step = 0;
  timeOnScreen(state, scene, [&] {
    scene.send(vtkCommand::MouseMoveEvent, radius, ++step);
    if (!drawn) box.refresh();
  });
}

#define MOUSE_MOVE(name, ...) \
  BENCHMARK_CAPTURE(MouseMove, name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->Iterations(300)

MOUSE_MOVE(OnContour, ObjectRole::Model, kRadius, false, true);
MOUSE_MOVE(OverBody, ObjectRole::Stent, kRadius * 0.8, false, true);
MOUSE_MOVE(Drag, ObjectRole::Model, kRadius, true, false);
MOUSE_MOVE(DragAndRender, ObjectRole::Model, kRadius, true, true);

// What a render of the same view costs without the mouse, to set beside the drag that renders.
void RenderAlone(benchmark::State& state) {
  test::startQt();
  ScanInView scene(ObjectRole::Model);
  timeOnScreen(state, scene, [&] { scene.axial.renderView(true); });
}
BENCHMARK(RenderAlone)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
