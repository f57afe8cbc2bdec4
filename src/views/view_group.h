#pragma once

#include <QObject>
#include <array>
#include <vector>

#include "widgets/widget_view.h"

class CTarveluneView;
class ICommandSink;
class IViewHost;
class UserPrompts;
class vtkActor;

/// The four views as they work together, and their link to the case. It owns none of them: a view
/// enters when it is made and leaves when it is destroyed, so each getter may give null.
///
/// The three services must outlive the group. Views may be destroyed after it, but not used.
class ViewGroup : public QObject {
  Q_OBJECT

 public:
  ViewGroup(IViewHost& host, ICommandSink& commands, UserPrompts& prompts)
      : m_host(host), m_commands(commands), m_prompts(prompts) {}

  IViewHost& host() const { return m_host; }
  ICommandSink& commands() const { return m_commands; }
  UserPrompts& prompts() const { return m_prompts; }

  /// `Coronal` finds that view always, `Panorama` only while it shows the panorama.
  CTarveluneView* getViewByType(ViewType type) const;
  CTarveluneView* getAxialView() const { return getViewByType(ViewType::Axial); }
  CTarveluneView* getCoronalView() const { return getViewByType(ViewType::Coronal); }
  CTarveluneView* getSagittalView() const { return getViewByType(ViewType::Sagittal); }
  CTarveluneView* getVolumeView() const { return getViewByType(ViewType::Volume); }
  /// Those that exist, in the order axial, coronal, sagittal.
  std::vector<CTarveluneView*> sliceViews() const;

  /// The panorama counts as the plane that touches it at the cross-section.
  std::optional<SliceCrossing> getSliceCrossing() const;
  /// Reverses the coronal normal where "AutoToggleViews" asks for it, so that the coronal view
  /// looks at both halves of the arch from outside. True when it did.
  bool orientCoronalNormal(Vec3d& normal) const;

  /// A flipped view looks at its slice from behind.
  bool isViewFlipped(ViewType type) const;
  /// Renders. False when nothing changed.
  bool setSliceViewFlipped(ViewType type, bool flipped);

  void renderSliceViewsExcept(const CTarveluneView* skipped, bool prepareCamera = false);
  /// Through `renderRequested` where someone collects the renders; at once where nobody does.
  void requestRender(CTarveluneView& view);
  bool collectsRenders() const;
  /// Moves each slice view but `except` to the slice that its wheel steps led to. The steps of a
  /// burst leave that to be done once: before the views are drawn, before other input is taken,
  /// and at the event loop's next turn at the latest.
  void moveScrolledSlices(const CTarveluneView* except = nullptr);
  /// The wheel has stepped through the view's slices to a slice that it moves to later.
  void sliceScrolled(CTarveluneView& view);
  void updateSliceViewLabels(bool render);
  /// Brings labels, plane polygons and the objects' widgets up to date with the planes.
  void refreshSliceViewWidgets(bool render);

 signals:
  /// For a remote partner. The number is announced even when that slice is shown already.
  void sliceNumberSet(ViewType type, int slice);
  void cameraMoved(CTarveluneView* view, bool stillDragging);
  /// The view is to be rendered once the events at hand are done.
  void renderRequested(CTarveluneView* view);

  /// `setSliceNumber` has moved the view's plane.
  void sliceMoved(CTarveluneView* view);
  /// The wheel steps through the view's slices, which the user follows as they go by.
  void slicesScrolled(CTarveluneView* view);
  /// The labels of the objects in the 3-D view have to follow its camera.
  void objectLabelsOutdated(bool render);
  /// The panorama is shown with "ShowSTLInPanoramaView" off.
  void panoramaHidesMeshes();
  /// The other slices are to be moved to the point, as if it had been picked in the axial view.
  void axialViewReleased(const Point3d& crossing);
  /// The help window has to make room.
  void measurePanelShown();
  /// A screen print follows: the window's title should name the case file.
  void logoPanelShown();
  /// The user wants the volume rendering shown or hidden.
  void volumeVisibilityRequested(bool shown);
  /// The last point that was picked on the volume is to be taken back.
  void markerRemovalRequested(vtkActor* volumePointActor);
  /// The case attribute "InsertImplantDialog" is to become "show", and the step with the tooth
  /// chart to be prepared.
  void insertImplantsStepRequested();

 private:
  friend class CTarveluneView;

  IViewHost& m_host;
  ICommandSink& m_commands;
  UserPrompts& m_prompts;
  std::array<CTarveluneView*, 4> m_views{};
  bool m_scrollMovePosted = false;
};
