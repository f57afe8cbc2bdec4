/*
 * Answers the widgets' questions about a case from plain fields and notes what they report. Once
 * observed, a widget's left button events and mouse moves reach onEvent, which stores a box's
 * placement at the release and then runs the test's hook. A click makes its object the active one,
 * and from then on that object alone may be moved.
 */
#pragma once

#include <vtkCommand.h>

#include <functional>
#include <map>

#include "casefile/objects/user_data.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/widget_host.h"

namespace test {

/// A case that lets its active object be moved, and gives it the placement at the end of a drag.
struct FakeWidgetHost final : IWidgetHost {
  // Both are kept without ownership and must outlive the host.
  FakeWidgetHost(ICommandSink& commands, UserPrompts& prompts) : sink(&commands), user(prompts) {}

  ICommandSink* sink;
  UserPrompts& user;
  WidgetOptions options{.implantEditing = true};
  std::map<const oxaPolyData*, ObjectRole> roles;
  oxaPolyData* active = nullptr;
  std::vector<oxaPolyData*> glued;
  int edits = 0;
  /// The objects whose lock a press was told of.
  std::vector<const oxaPolyData*> explained;
  /// Those of the observed widgets, without the mouse moves.
  std::vector<unsigned long> events;
  std::function<void(unsigned long)> afterEvent = [](unsigned long) {};

  void observe(vtkObject& widget) {
    for (const auto event : {vtkCommand::LeftButtonPressEvent, vtkCommand::MouseMoveEvent,
                             vtkCommand::LeftButtonReleaseEvent}) {
      // The widget keeps a plain pointer to this host, so the host must still exist at the
      // widget's last event.
      widget.AddObserver(event, this, &FakeWidgetHost::onEvent);
    }
  }

  void onEvent(vtkObject* widget, unsigned long event, void*) {
    if (event != vtkCommand::MouseMoveEvent) events.push_back(event);
    auto* box = oxaBoxWidget::SafeDownCast(widget);
    if (box && event == vtkCommand::LeftButtonReleaseEvent) {
      // The transform is stored before afterEvent runs, so the hook already finds the object's new
      // placement. Mouse moves reach the hook too, though not the list.
      setObjectUserDataXform(box->shownObject(), box->GetTransform());
    }
    afterEvent(event);
  }

  WidgetOptions widgetOptions() const override { return options; }
  // An object must be entered in roles first: at throws for one that is missing.
  ObjectRole roleOf(const oxaPolyData& object) const override { return roles.at(&object); }
  QString getObjectKindName(const oxaPolyData& object, bool capitalised) const override {
    const QString name = roleOf(object) == ObjectRole::Implant ? "Implant" : "Model";
    return capitalised ? name : name.toLower();
  }
  int getFixationPinNumber(const oxaImplant&) const override { return 1; }
  oxaPolyData* getActiveObject() const override { return active; }
  oxaPolyData* getExplicitlyActiveObject() const override { return active; }
  bool isObjectSelectable(const oxaPolyData&, const IWidgetView*) const override { return true; }
  bool canMoveObject(const oxaPolyData& object) const override { return &object == active; }
  std::vector<oxaPolyData*> objectsMovingWith(const oxaPolyData&) const override { return glued; }
  void activateByClick(oxaBoxWidget& widget) override { active = widget.shownObject(); }
  void objectEdited(oxaPolyData&) override { ++edits; }
  void explainLock(const oxaPolyData& object) override { explained.push_back(&object); }
  ICommandSink& commands() override { return *sink; }
  UserPrompts& prompts() override { return user; }
};

}  // namespace test
