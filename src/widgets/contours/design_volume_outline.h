#pragma once

#include <vtkWeakPointer.h>

#include <array>
#include <memory>

#include "widgets/view_type.h"

class IContourHost;
class SliceContour;
class oxaPointCloud;
class vtkPolyData;
class vtkRenderer;

/// The outline in which each slice view cuts a point cloud's design volume, for as long as the
/// 3-D view shows the volume: a plain line in the volume's colour. It takes neither the mouse nor
/// a key, so that over it they stay with the editors of the contours.
///
/// It reads the volume before each render of a slice view, so that a new volume or a moved slice
/// only needs a render.
class DesignVolumeOutline {
 public:
  /// Both must outlive the outline.
  DesignVolumeOutline(const oxaPointCloud& cloud, const IContourHost& host);
  ~DesignVolumeOutline();
  DesignVolumeOutline(const DesignVolumeOutline&) = delete;
  DesignVolumeOutline& operator=(const DesignVolumeOutline&) = delete;

  /// The line segments of the outline in the axial, coronal or sagittal view as of its last
  /// render; null where it shows none.
  vtkPolyData* linesIn(ViewType type) const;

 private:
  struct InView;

  void refresh(InView& shown);

  const oxaPointCloud& m_cloud;
  const IContourHost& m_host;
  std::array<std::unique_ptr<InView>, 3> m_views;
};
