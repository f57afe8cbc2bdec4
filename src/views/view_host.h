#pragma once

#include <QPixmap>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "kernel/base/box.h"
#include "slicing/slice_curve.h"
#include "support/commands/gui_command.h"

class vtkActor;
class vtkImageData;

enum class SliceViewMode { Orthogonal, AlongCurve, AlongObject };

/// The switches that the views obey.
struct ViewOptions {
  SliceViewMode sliceViewMode = SliceViewMode::AlongCurve;
  bool autoToggleViews = true;
  bool showOrientation = false;
  bool showMousePad = true;
  bool showToolTips = true;
  bool showSTLInPanoramaView = false;
  /// Whether the occlusion spline is shown for editing.
  bool showOcclusionSpline = false;
  int statusFontSize = 14;
  /// The width of the mouse pad, in device-independent pixels.
  int edgeMargin = 70;
  int boneLevel = 800;
  int boneLevelStep = 50;
  bool autoClipping = false;

  // From the shell's settings and the command line.
  bool useUnicodeTooltips = true;
  bool useImplantInsertDialog = false;
  bool snapToContours = false;    ///< "snapToContours"
  bool interpolationOff = false;  ///< "slice_view_no_ipol", once the shell has started up.
  bool wheelScrolls = false;      ///< "useSurfWheelStyle"
  bool invertZoom = false;        ///< "invertZoom"
  bool daemon = false;
};

/// What the views show or hide their labels and buttons by.
struct ViewedCase {
  bool hasVolume = false;
  bool hasDummyVolume = false;
  bool hasCurrentObject = false;
  bool hasPrentixData = false;
  bool lowerJaw = true;
  /// Whether the current jaw's tooth buttons are enabled in the axial view.
  bool toothNotationEnabled = false;
  int processType = 1;
  int openMode = 1;
  int editState = 1;
  oxaGuiCommand activeCommand = oxaGuiCommand::NoGuiCommand;
};

/// How the 3-D view shows the bone.
struct BoneDisplay {
  enum State { kUnknown, kVolume, kHidden, kSurface };

  State state = kUnknown;
  bool settingsVisible = false;
  /// For the buttons that show the bone, clip it and open the settings; empty while unknown.
  std::array<QString, 3> toolTips;
  vtkActor* surfaceActor = nullptr;
  /// The CT that the surface is made of, where a line of sight through one of its openings is
  /// followed; null without a surface.
  vtkImageData* voxels = nullptr;
};

/// What the views ask of the case. What they have to tell it are the signals of `ViewGroup`.
class IViewHost {
 public:
  /// These two are asked at every render and mouse move.
  virtual ViewOptions viewOptions() const = 0;
  virtual ViewedCase viewedCase() const = 0;
  /// Around all objects of the case and the bite splines; empty for an empty case.
  virtual Box3d sceneBounds() const = 0;
  /// Of the current jaw, if it has them. The curve is used at once and not kept.
  virtual std::unique_ptr<ISliceCurve> biteSplineCurve() const = 0;
  virtual std::optional<Point3d> bitePlaneOrigin() const = 0;
  virtual BoneDisplay boneDisplay() = 0;
  /// The edition's powered-by picture; may be null.
  virtual QPixmap logoPixmap() const = 0;

 protected:
  ~IViewHost() = default;
};
