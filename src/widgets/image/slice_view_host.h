#pragma once

#include "kernel/base/box.h"

/// What the image viewer of a slice view, its plane and its mouse handling ask of that view.
class ISliceViewHost {
 public:
  virtual ~ISliceViewHost() = default;

  /// Around all objects of the case and the bite splines; empty for an empty case.
  virtual Box3d sceneBounds() const = 0;
  /// The setting "slice_view_no_ipol", once the shell has finished starting up.
  virtual bool isInterpolationOff() const = 0;
  /// The setting "useSurfWheelStyle".
  virtual bool wheelScrollsSlices() const = 0;
  /// The setting "invertZoom".
  virtual bool isZoomInverted() const = 0;

  /// The wheel asks to go `step` slices on from the current one; the slice views are drawn as
  /// the steps go by.
  virtual void scrollSlices(int step) = 0;
  /// The user has zoomed; a remote partner wants to see it.
  virtual void cameraZoomed() = 0;
  /// The wheel has zoomed: the view asks for its render, which a burst of steps shares.
  virtual void zoomRenderRequested() = 0;
};
