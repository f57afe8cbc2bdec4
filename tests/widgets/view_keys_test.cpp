// VTK's styles answer keys of their own: fly to the mouse, reset the camera, wireframe, stereo,
// pick, animate, quit. A view answers only the keys it is given, and the others change nothing and
// render nothing.
#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkSphereSource.h>

#include <string_view>

#include "tests/widgets/slice_window.h"
#include "widgets/camera/arcball_style.h"

namespace {

using test::IsNear;

/// Every key that VTK's interactor style or trackball answers, in both cases.
constexpr std::string_view kVtkKeys = "fF3wWsSrRpPmMeEqQuUjJtTcCaA";

/// What a stray key could change in a window: its camera, its stereo and how its actors are drawn.
struct WindowState {
  Point3d position, focus;
  Vec3d up;
  double scale;
  bool stereo;
  std::vector<int> representations;

  static WindowState of(vtkRenderer* renderer) {
    vtkCamera* camera = renderer->GetActiveCamera();
    WindowState state{Point3d(camera->GetPosition()),
                      Point3d(camera->GetFocalPoint()),
                      Vec3d(camera->GetViewUp()),
                      camera->GetParallelScale(),
                      renderer->GetRenderWindow()->GetStereoRender() != 0,
                      {}};
    vtkActorCollection* actors = renderer->GetActors();
    for (actors->InitTraversal(); vtkActor* actor = actors->GetNextActor();)
      state.representations.push_back(actor->GetProperty()->GetRepresentation());
    return state;
  }

  void expectSame(const WindowState& before, char key) const {
    SCOPED_TRACE(testing::Message() << "key " << key);
    EXPECT_THAT(position, IsNear(before.position, 1e-9));
    EXPECT_THAT(focus, IsNear(before.focus, 1e-9));
    EXPECT_THAT(up, IsNear(before.up, 1e-9));
    EXPECT_EQ(scale, before.scale);
    EXPECT_EQ(stereo, before.stereo);
    EXPECT_EQ(representations, before.representations);
  }
};

/// Counts the renders of a window and the quit and user events of its interactor.
struct Counter {
  explicit Counter(vtkObject* subject, unsigned long event) {
    command->SetClientData(&count);
    command->SetCallback(
        [](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
    subject->AddObserver(event, command);
  }
  int count = 0;
  vtkNew<vtkCallbackCommand> command;
};

class ViewKeys : public test::SliceWindow {
 protected:
  void press(vtkRenderWindowInteractor* on, char key, bool control = false, Pixel at = {200, 200}) {
    on->SetEventInformation(at[0], at[1], control, false, key);
    on->InvokeEvent(vtkCommand::KeyPressEvent);
    on->InvokeEvent(vtkCommand::CharEvent);
    on->InvokeEvent(vtkCommand::KeyReleaseEvent);
  }
};

TEST_F(ViewKeys, TheThreeDViewAnswersNoneOfVtksKeys) {
  vtkNew<vtkRenderWindow> window;
  window->OffScreenRenderingOn();
  window->SetSize(300, 300);
  vtkNew<vtkRenderer> scene;
  window->AddRenderer(scene);
  vtkNew<vtkSphereSource> ball;
  ball->SetRadius(10);
  ball->SetCenter(20, 0, 0);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(ball->GetOutputPort());
  vtkNew<vtkActor> actor;
  actor->SetMapper(mapper);
  scene->AddActor(actor);
  vtkNew<vtkGenericRenderWindowInteractor> keys;
  window->SetInteractor(keys);
  vtkNew<oxaInteractorStyleArcballCamera> style;
  keys->SetInteractorStyle(style);
  keys->Initialize();
  scene->GetActiveCamera()->SetPosition(0, -200, 0);
  scene->ResetCameraClippingRange();
  window->Render();

  const Counter renders(window, vtkCommand::EndEvent), exits(keys, vtkCommand::ExitEvent),
      users(keys, vtkCommand::UserEvent);
  for (const char key : kVtkKeys) {
    const WindowState before = WindowState::of(scene);
    press(keys, key);
    WindowState::of(scene).expectSame(before, key);
    EXPECT_EQ(style->GetState(), VTKIS_NONE) << key;
  }
  EXPECT_EQ(renders.count, 0);
  EXPECT_EQ(exits.count + users.count, 0);

  // The mouse still turns the view.
  const Point3d start(scene->GetActiveCamera()->GetPosition());
  keys->SetEventInformation(150, 150);
  keys->InvokeEvent(vtkCommand::LeftButtonPressEvent);
  keys->SetEventInformation(200, 150);
  keys->InvokeEvent(vtkCommand::MouseMoveEvent);
  keys->InvokeEvent(vtkCommand::LeftButtonReleaseEvent);
  EXPECT_GT((Point3d(scene->GetActiveCamera()->GetPosition()) - start).length(), 1);
}

TEST_F(ViewKeys, ASliceViewAnswersItsOwnKeysAndNoOtherOfVtks) {
  load([](const Point3d& p) { return 1000 + 10 * p.x(); });
  viewer->setPlaneNormal({0, -1, 0});
  viewer->placePlane({0, 0, 0});
  viewer->Render();
  viewer->SetColorWindow(300);

  const Counter renders(viewer->GetRenderWindow(), vtkCommand::EndEvent);
  for (const char key : kVtkKeys) {
    if (key == 'f' || key == 'F' || key == 'r' || key == 'R') continue;
    const WindowState before = WindowState::of(renderer);
    press(interactor, key);
    WindowState::of(renderer).expectSame(before, key);
    EXPECT_EQ(viewer->GetColorWindow(), 300) << key;
  }
  EXPECT_EQ(renders.count, 0);

  // R resets the window, and with Ctrl or Shift the camera too; F flies to the mouse.
  press(interactor, 'R');
  EXPECT_EQ(viewer->GetColorWindow(), 600);
  camera->SetParallelScale(3);
  press(interactor, 'r', true);
  EXPECT_GT(camera->GetParallelScale(), 3) << "the camera is reset";
  const Point3d focus(camera->GetFocalPoint());
  press(interactor, 'F', false, {300, 250});
  EXPECT_GT((Point3d(camera->GetFocalPoint()) - focus).length(), 1) << "flown to the mouse";
  EXPECT_THAT(Vec3d(camera->GetViewPlaneNormal()), IsNear({0, -1, 0}, 1e-9));
}

}  // namespace
