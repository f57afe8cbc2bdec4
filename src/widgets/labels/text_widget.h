#pragma once

#include <vtkCommand.h>

#include "widgets/labels/border_widget.h"

class vtkTextActor;
class vtkTextProperty;
class oxaTextRepresentation;

/// Tells the text representation when its text actor or the actor's text property change.
class oxaTextRepresentationObserver : public vtkCommand {
 public:
  static oxaTextRepresentationObserver* New() { return new oxaTextRepresentationObserver; }
  void Execute(vtkObject* caller, unsigned long event, void* callData) override;

  /// Null once the representation is gone.
  oxaTextRepresentation* Target = nullptr;
};

/// A text in a box on the screen. With `FitBorderToText` the box takes the size of the text's
/// pixels; it can be pinned to a corner or to the middle of an edge of the view.
class oxaTextRepresentation : public oxaBorderRepresentation {
 public:
  static oxaTextRepresentation* New();
  vtkTypeMacro(oxaTextRepresentation, oxaBorderRepresentation);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum {
    AnyLocation = 0,
    LowerLeftCorner,
    LowerRightCorner,
    LowerCenter,
    UpperLeftCorner,
    UpperRightCorner,
    UpperCenter
  };

  /// Null gives up the one held.
  void SetTextActor(vtkTextActor* actor);
  vtkTextActor* GetTextActor() const { return TextActor; }
  void SetWindowLocation(int location);
  int GetWindowLocation() const { return WindowLocation; }
  /// In normalized viewport coordinates.
  void SetPosition(double x, double y) override;
  void SetPosition(double position[2]) override { SetPosition(position[0], position[1]); }

  /// The text keeps its font size, and the box follows it.
  virtual void InitializeTextActor();
  /// Sizes the box to the text, when the switches ask for it, and keeps it at its location.
  virtual void CheckTextBoundary();
  virtual void UpdateWindowLocation();
  void onTextActorModified();
  void onTextPropertyModified() { CheckTextBoundary(); }

  void GetSize(double size[2]) override {
    size[0] = 2;
    size[1] = 2;
  }
  void BuildRepresentation() override;
  void GetActors2D(vtkPropCollection* actors) override;
  void ReleaseGraphicsResources(vtkWindow* window) override;
  int RenderOverlay(vtkViewport* viewport) override;
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  int RenderTranslucentPolygonalGeometry(vtkViewport* viewport) override;
  vtkTypeBool HasTranslucentPolygonalGeometry() override;

 protected:
  oxaTextRepresentation();
  ~oxaTextRepresentation() override;

  vtkTextActor* TextActor = nullptr;
  vtkTextProperty* TextProperty = nullptr;
  oxaTextRepresentationObserver* Observer = nullptr;
  int WindowLocation = AnyLocation;

 private:
  void observe(vtkObject* subject);
  oxaTextRepresentation(const oxaTextRepresentation&) = delete;
  void operator=(const oxaTextRepresentation&) = delete;
};

/// A label on the screen: the text representation under the border widget's mouse, for the value
/// of a measurement or a tool tip. `Owner` and `CommandId` are its user's.
class oxaTextWidget : public oxaBorderWidget {
 public:
  static oxaTextWidget* New();
  vtkTypeMacro(oxaTextWidget, oxaBorderWidget);

  void SetTextActor(vtkTextActor* actor);
  /// Null without a representation.
  vtkTextActor* GetTextActor() const;
  void setEnabledAndRender(int enabling, bool render);
  void setBorderColor(double red, double green, double blue);
  void setTextColor(double red, double green, double blue);

  void SetEnabled(int enabling) override;
  void CreateDefaultRepresentation() override;

  void* Owner = nullptr;
  /// A GUI command, 355 for none.
  int CommandId = 355;

 protected:
  oxaTextWidget() = default;
  ~oxaTextWidget() override = default;
  void SetCursor(int) override {}

 private:
  oxaTextRepresentation* text() const;
  oxaTextWidget(const oxaTextWidget&) = delete;
  void operator=(const oxaTextWidget&) = delete;
};
