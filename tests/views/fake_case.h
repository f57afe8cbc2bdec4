/*
 * Stands for both the case and the command sink behind the views. A test sets the public fields,
 * and the options, the viewed case and the bone are read afresh at each query, so a change counts
 * from the next one on. Commands from either entry point end in one list, in the order sent.
 */
#pragma once

#include <vtkParametricSpline.h>
#include <vtkSmartPointer.h>

#include <functional>
#include <vector>

#include "support/commands/command_sink.h"
#include "views/view_host.h"

namespace test {

struct FakeCase final : IViewHost, ICommandSink {
  ViewOptions options{.sliceViewMode = SliceViewMode::Orthogonal, .showMousePad = false};
  ViewedCase viewed{.hasVolume = true};
  Box3d scene;
  vtkSmartPointer<vtkParametricSpline> arch;
  BoneDisplay bone;
  std::vector<std::pair<oxaGuiCommand, int>> commands;
  /// Runs after a command was noted, as its handler would.
  std::function<void(oxaGuiCommand, int)> afterCommand = [](oxaGuiCommand, int) {};

  ViewOptions viewOptions() const override { return options; }
  ViewedCase viewedCase() const override { return viewed; }
  Box3d sceneBounds() const override { return scene; }
  // Null until a test sets arch; after that each call makes a new curve for the caller to own.
  std::unique_ptr<ISliceCurve> biteSplineCurve() const override {
    return arch ? std::make_unique<VtkSplineCurve>(*arch) : nullptr;
  }
  std::optional<Point3d> bitePlaneOrigin() const override { return Point3d(); }
  BoneDisplay boneDisplay() override { return bone; }
  QPixmap logoPixmap() const override { return {}; }

  bool runGuiCommand(oxaGuiCommand command, int state, const ON_UUID&, oxaGuiCommand) override {
    commands.emplace_back(command, state);
    // The command is already last in the list here, so afterCommand can look it up. It must hold a
    // function, as an empty one throws.
    afterCommand(command, state);
    return true;
  }
  bool executeCommand(oxaGuiCommand command, int state, const ON_UUID& id, oxaGuiCommand related,
                      bool, const QString&) override {
    return runGuiCommand(command, state, id, related);
  }
};

}  // namespace test
