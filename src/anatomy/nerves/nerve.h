#pragma once

#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <array>
#include <iosfwd>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "anatomy/nerves/canal_bridge.h"
#include "casefile/objects/case_object.h"
#include "kernel/archive/object.h"
#include "kernel/base/data_point.h"
#include "kernel/surfnet/grid_point.h"

class COffset_PointList;
class vtkActor;
class vtkPolyData;
class vtkRenderer;
class vtkSphereSource;
class vtkTubeFilter;
namespace Qsn {
class CSurfaceNet;
}
namespace iTorv {
class NurbsSurf;
}

/// A marker of a nerve canal, with the sphere that shows it and the actors that show the sphere.
class oxaNervePoint : public Quellorn::CGridPoint {
 public:
  /// The actors of the sphere's cut in the slice views, each in a view's renderer.
  struct SliceActor {
    vtkSmartPointer<vtkActor> actor;
    vtkWeakPointer<vtkRenderer> renderer;
    int viewType = 0;
  };

  explicit oxaNervePoint(const Point3d& position, double radius = 0.6);
  ~oxaNervePoint() override;

  void setPosition(const Point3d& position, double radius);
  Point3d center() const;
  vtkSphereSource* sphere() const;
  /// Shows the sphere in the 3-D view, and is what a pick there finds.
  vtkActor* actor() const;

  bool addSliceActor(vtkActor* actor, vtkRenderer* renderer, int viewType);
  const std::vector<SliceActor>& sliceActors() const { return m_sliceActors; }
  /// Null without one in that view.
  vtkActor* sliceActorIn(int viewType) const;
  void setSliceActorsVisible(bool visible);
  /// Takes every slice actor out of its renderer and forgets it.
  void removeSliceActors();

 private:
  vtkSmartPointer<vtkSphereSource> m_sphere;
  vtkSmartPointer<vtkActor> m_actor;
  std::vector<SliceActor> m_sliceActors;
};

/// The nerve canal of one side: its markers in canal order, the cubic through them and the tube
/// along it. Every change of the markers renews curve and tube.
///
/// The record is the version, the side and the text of the markers' net in a compressed buffer,
/// then from version 3 on the uncertain stretches, from version 4 on with whether a search ran
/// over each; a nerve is written in the oldest version that holds what it has. The runs that no
/// search joined are read back from their stretches; in an older record every neighbour is joined.
/// A record that is damaged or of a side other than left or right fails the read and changes
/// nothing.
class oxaNerve : public ON_Object, public CaseObject {
  ON_OBJECT_DECLARE(oxaNerve);

  static constexpr double kFacetTolerance = 0.05;
  static constexpr double kTubeRadius = 1.25;
  static constexpr double kMarkerRadius = 1.4;
  /// How far from its segment a click may insert a marker, unless forced.
  static constexpr double kInsertDistance = 3.0;

  /// Side 0 without the user string that names it; for reading.
  oxaNerve();
  /// 0 left, any other right.
  explicit oxaNerve(int side);
  /// The copy has markers, net and tube of its own.
  oxaNerve(const oxaNerve& other);
  oxaNerve& operator=(const oxaNerve& other);
  ~oxaNerve() override;

  /// "LeftNerve" or "RightNerve", the name of the case's object of that side.
  static const char* objectName(int side);

  int side() const { return m_side; }
  ON_UUID ModelObjectId() const override { return m_id; }
  bool IsValid(ON_TextLog* = nullptr) const override { return true; }
  bool renewIds() override;

  int markerCount() const;
  /// Null outside the list.
  oxaNervePoint* pointAt(int index) const;
  /// -1 for a point that is none of the markers.
  int indexOf(const Quellorn::CGridPoint* point) const;
  std::vector<Point3d> markerPositions() const;
  /// The marker whose 3-D actor this is, or null.
  oxaNervePoint* markerOfActor(const vtkActor* actor) const;

  /// Appends, or lets the list choose the place: a click within 3 mm of a segment goes into it,
  /// one near an end extends the canal there. `force` lifts the distance limit. Null, with nothing
  /// changed, when the list refuses it. An appended marker continues the canal as its caller gives
  /// it, joined to the one before; one that the list places is joined to none.
  oxaNervePoint* addMarkerPoint(const Point3d& position, bool append, bool force);
  /// At that list position, clamped; joined to its neighbours only where it takes back the place
  /// of a marker that they were joined to.
  oxaNervePoint* insertMarkerPointAt(const Point3d& position, int index);
  bool moveMarkerPoint(const Point3d& position, oxaNervePoint* point);
  /// True also for a point that is not in the list, which changes nothing. The point's slice
  /// actors leave their views.
  bool removeMarkerPoint(oxaNervePoint* point);
  /// Replaces all markers by those of a curve fitted to a tracked path: one at the path point
  /// nearest to the peak of each of its basis functions, and more path points where the curve
  /// through them would stray from the path by more than 0.1 mm. With `exactFit` the curve runs
  /// through every path point; the points' own parameters are not read. False, with the markers as
  /// they were, when no curve fits.
  bool setMarkersFromPath(const CDataPointList& path, double tolerance, bool exactFit);

  /// Null with fewer than two markers in different places.
  const iTorv::NurbsSurf* getCurve() const;

  /// Where the course of the canal is a guess, each from a point of the canal to another, as long
  /// as the course over it: first where the tracking could not tell the canal from the bone, those
  /// that the canal runs over while it has two markers or more (an edit that brings the course back
  /// over one brings it back, and a tracking replaces them); then, not `searched`, each run of
  /// neighbouring markers that no search joined, from its first marker to its last.
  ///
  /// Two neighbouring markers are joined where one tracked path, or one canal appended as given,
  /// held both, also when markers between them have been deleted since. A marker placed by the
  /// list, or moved, is joined to none; one that an undo puts back where it was is joined again.
  const std::vector<UncertainStretch>& uncertainStretches() const { return m_uncertain; }
  /// The stretches where the tracking could not tell the canal; those that no search joined
  /// follow from the markers.
  void setUncertainStretches(std::vector<UncertainStretch> stretches);
  /// The tube over the uncertain stretches, along the curve and a little wider than the canal's;
  /// empty without them.
  vtkPolyData* uncertainTube() const;
  static constexpr double kUncertainTubeRadius = 1.45;
  /// Amber, as red, green and blue from 0 to 1: the views show the uncertain tube in it, and the
  /// planning's CAD file marks it so.
  static constexpr std::array<double, 3> kUncertainColor{1.0, 0.78, 0.0};

  /// How the curve comes nearest to the segment from `first` to `second`.
  struct AxisApproach {
    double distance = std::numeric_limits<float>::max();
    double parameter = 0;  ///< Of the curve.
    /// 0 nearest to `first`, 1 to `second`, 2 beside the segment between them, 3 nearest to the
    /// circle of radius `diameter` / 2 + `margin` about `second`, square to the segment; -1 none.
    int caseCode = -1;
  };
  /// With a diameter and a margin of 0 the circle is left out. Found by local searches from
  /// samples of the curve; `measureNerveClearance` is the exact measure of an implant's zone.
  /// Without a curve the approach stays at its defaults.
  AxisApproach closestPointOnCurve(const Point3d& first, const Point3d& second, double diameter,
                                   double margin) const;
  /// Renews the curve and the tube; false when the tube is empty.
  bool buildTube();
  vtkTubeFilter* tubeFilter() const;

  const COffset_PointList& markers() const { return *m_markers; }

  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;
  /// The net's text, as the record keeps it.
  std::string markerText() const;
  /// Replaces the markers by those of list 0 of a net's text. False, with nothing changed, for a
  /// damaged text.
  bool substituteReadPoints(std::istream& text);

 private:
  void resetNet();
  void adoptMarkers(const std::vector<Point3d>& positions);
  void renewCurveAndTube();
  void refresh();
  void refreshAfterEdit();
  /// Appends to `m_uncertain` the runs of markers that no search joined, measured along `line`.
  void nameUnjoinedRuns(const std::vector<Point3d>& line);
  /// Pairs of neighbouring markers: whether each is joined.
  std::vector<bool> joinedNeighbours() const;
  /// The polyline that the tube follows; empty without a curve.
  std::vector<Point3d> centreLine() const;
  void buildUncertainTube();

  int m_side = 0;
  std::unique_ptr<Qsn::CSurfaceNet> m_net;
  COffset_PointList* m_markers = nullptr;  ///< List 0 of the net.
  vtkSmartPointer<vtkTubeFilter> m_tube;
  /// As given, with the ends that lie on a marker moved along with it; `m_uncertain` is what of
  /// them the canal runs over.
  std::vector<UncertainStretch> m_named;
  std::vector<UncertainStretch> m_uncertain;
  /// The markers of each tracked path, or canal appended as given, by position: so that an undo
  /// which puts a marker back where it was joins it again.
  std::vector<std::vector<Point3d>> m_joined;
  vtkSmartPointer<vtkTubeFilter> m_uncertainTube;
  ON_UUID m_id = ON_CreateUuid();
};

/// Appends to `nerve` the markers of a polyline along the curve that has `points[first]` ...
/// `points[end - 1]` as control points, on uniform clamped knots of degree up to 3: from the first
/// of them to the last, a marker wherever a chord would stray from the curve by more than
/// `chordTolerance`. False, with nothing added, for a null nerve, fewer than two points or a range
/// that `points` does not hold.
bool addNervePointsFromCurve(oxaNerve* nerve, std::span<const Point3d> points, int first, int end,
                             double chordTolerance);
