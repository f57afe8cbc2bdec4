#pragma once

#include <vtkSmartPointer.h>

#include <optional>
#include <utility>
#include <vector>

#include "widgets/image/slice_rectangle.h"

class CTarveluneDoc;
class CTarveluneView;
class oxaPolyData;
class vtkCamera;
class vtkParametricSpline;

/// The views as the user left them, given back when it goes: work that turns the slices to other
/// objects and chooses them in turn, as the plan's pictures do, leaves no trace on the screen. It
/// keeps every view's camera, each slice's plane, where the cross-section stands on the arch and
/// the panorama's layer, the slices' mode, and which object was chosen or activated last.
class KeptViews {
 public:
  explicit KeptViews(CTarveluneDoc& doc);
  KeptViews(const KeptViews&) = delete;
  KeptViews& operator=(const KeptViews&) = delete;
  ~KeptViews();

 private:
  struct Slice {
    CTarveluneView* view = nullptr;
    SliceRectangle plane;
    Vec3d normal;
    bool flipped = false;
    bool panorama = false;
    int layer = 0;  ///< The panorama's slice, numbered from outside the arch in.
    vtkSmartPointer<vtkParametricSpline> curve;
    double position = 0;
    std::optional<Point3d> pathPoint;
  };

  void restoreSelection();
  void restoreSlice(const Slice& slice);

  CTarveluneDoc& m_doc;
  int m_mode = 0;
  std::vector<Slice> m_slices;
  std::vector<std::pair<CTarveluneView*, vtkSmartPointer<vtkCamera>>> m_cameras;
  oxaPolyData* m_chosen = nullptr;
  /// Those that were activated last, oldest first: the latest surface and the latest implant.
  std::vector<oxaPolyData*> m_lastActivated;
};
