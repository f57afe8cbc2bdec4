#pragma once

#include <vtkAbstractWidget.h>
#include <vtkBorderRepresentation.h>

/// A box on the screen that a press selects and that, unless it may not, a drag moves or resizes.
/// Unlike VTK's border widget it takes no focus and starts no interaction on a press; it fires the
/// press itself and, at the release, `EndInteractionEvent`.
class oxaBorderWidget : public vtkAbstractWidget {
 public:
  static oxaBorderWidget* New();
  vtkTypeMacro(oxaBorderWidget, vtkAbstractWidget);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum WidgetStates { Start = 0, Selected = 3 };

  /// Set: a press inside the box calls `SelectRegion`. Clear: hovering inside lets a drag move it.
  vtkSetMacro(Selectable, vtkTypeBool);
  vtkGetMacro(Selectable, vtkTypeBool);
  vtkBooleanMacro(Selectable, vtkTypeBool);
  /// Set: drags on the border resize the box.
  vtkSetMacro(Resizable, vtkTypeBool);
  vtkGetMacro(Resizable, vtkTypeBool);
  vtkBooleanMacro(Resizable, vtkTypeBool);
  int GetWidgetState() const { return WidgetState; }

  void CreateDefaultRepresentation() override;

 protected:
  oxaBorderWidget();
  ~oxaBorderWidget() override = default;

  /// The press inside the box, in the box's own fractions; fires `WidgetActivateEvent`.
  virtual void SelectRegion(double eventPos[2]);
  // A subclass that returns non-zero takes the event itself.
  virtual int SubclassSelectAction() { return 0; }
  virtual int SubclassTranslateAction() { return 0; }
  virtual int SubclassEndSelectAction() { return 0; }
  virtual int SubclassMoveAction() { return 0; }
  virtual void SetCursor(int interactionState);

  vtkBorderRepresentation* border() const;

  vtkTypeBool Selectable = 1;
  vtkTypeBool Resizable = 1;
  int WidgetState = Start;

 private:
  static void SelectAction(vtkAbstractWidget* widget);
  static void TranslateAction(vtkAbstractWidget* widget);
  static void EndSelectAction(vtkAbstractWidget* widget);
  static void MoveAction(vtkAbstractWidget* widget);

  oxaBorderWidget(const oxaBorderWidget&) = delete;
  void operator=(const oxaBorderWidget&) = delete;
};

/// VTK's border representation with the switch that lets a text representation size the box to
/// its text.
class oxaBorderRepresentation : public vtkBorderRepresentation {
 public:
  static oxaBorderRepresentation* New();
  vtkTypeMacro(oxaBorderRepresentation, vtkBorderRepresentation);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  vtkSetMacro(FitBorderToText, bool);
  vtkGetMacro(FitBorderToText, bool);

 protected:
  oxaBorderRepresentation() = default;
  ~oxaBorderRepresentation() override = default;

  bool FitBorderToText = false;

 private:
  oxaBorderRepresentation(const oxaBorderRepresentation&) = delete;
  void operator=(const oxaBorderRepresentation&) = delete;
};
