#pragma once

#include <QPoint>

#include "support/commands/gui_command.h"

class CPointOnMesh;
class oxaDocument;
class UserPrompts;
class vtkProp3D;
struct ON_UUID;

/// What the point-list dialog asks of the case it picks points on. The dialog computes nothing
/// itself: each fit, clear and delete is a command that it sends here.
class IPointListHost {
 public:
  virtual ~IPointListHost() = default;

  /// As the user's command, told to a remote partner.
  virtual void sendCommand(oxaGuiCommand command, int state, const ON_UUID& objectId) = 0;
  virtual UserPrompts& prompts() const = 0;
  /// The case model, which owns the saved point lists.
  virtual oxaDocument& model() const = 0;
  /// A list was saved into the model: the case has changed.
  virtual void pointListSaved() = 0;

  /// The case's number under `key`, or `fallback` when it has none or an unreadable one.
  virtual double caseNumber(const char* key, double fallback) const = 0;
  virtual void setCaseNumber(const char* key, double value) = 0;

  /// Whether the surface that the mode's fit would move is locked in place; false without one.
  virtual bool isFitSurfaceLocked() const = 0;
  /// The main window's active step or sub-step.
  virtual oxaGuiCommand activeCommand() const = 0;

  /// The prop that a point of a saved list is taken to lie on.
  virtual vtkProp3D* pickProp() const = 0;
  /// As if the user had clicked the point: it joins the dialog's list and gets its marker.
  virtual void addPickedPoint(const CPointOnMesh& point) = 0;
  virtual void renderVolumeView() = 0;
  /// Recolours the 3-D view's distance-coloured surface, if it shows one, over this range.
  virtual void recolourDistances(double lowest, double highest) = 0;
  /// The dialog was closed: the mode's command is over and the toolbars return to normal.
  virtual void modeEnded(oxaGuiCommand mode) = 0;
  /// Lets the window place its help window, and says where it now stands on the screen.
  virtual QPoint placeHelpWindow() = 0;
  /// The main window's width in pixels.
  virtual int windowWidth() const = 0;
};
