#pragma once

#include <vtkSmartPointer.h>

#include <QThread>
#include <atomic>

#include "kernel/archive/point.h"

class vtkAlgorithm;
class vtkImageData;
class vtkObject;
class vtkPolyData;

/// Turns a volume into the bone surface of the 3-D view: cropped, thinned out, decimated to about
/// two million triangles, and smoothed. Settings and result are for the owner's thread, between
/// runs.
class CExtractIsoSurface : public QThread {
  Q_OBJECT

 public:
  CExtractIsoSurface();
  /// Stops a run and waits for it.
  ~CExtractIsoSurface() override;

  /// Bounds the region in z from both sides and in y from above. An empty box crops nothing.
  void setClipBox(const ON_BoundingBox& box) { m_clipBox = box; }
  /// 100 takes every voxel, 0 every fifth along each axis.
  void setResolution(int percent) { m_resolution = percent; }
  /// More than four times as many are refused.
  void setTargetPolygonCount(int count) { m_targetPolygonCount = count; }

  /// Ends a run that is still going and begins another, on this thread or else on the caller's,
  /// as also where this thread cannot start. It keeps the voxels that `input` has now.
  void start(vtkImageData* input, double isoValue, bool async);
  /// The run ends soon after, without a result. Safe from any thread.
  void requestStop() { m_stop = true; }
  bool isStopRequested() const { return m_stop; }

  /// Null after a stop, and when there is no surface at that value or far too much of it.
  vtkSmartPointer<vtkPolyData> getResult() const;
  void clearResult();

 signals:
  /// Like `finished`, but also after a run on the caller's thread.
  void IsoSurfaceFinished();

 private:
  void run() override;
  // Each gives null for a failure.
  vtkSmartPointer<vtkPolyData> extractSurface(vtkImageData& image);
  vtkSmartPointer<vtkPolyData> decimate(vtkPolyData& surface);
  vtkSmartPointer<vtkPolyData> smooth(vtkPolyData& surface);
  vtkSmartPointer<vtkPolyData> runStoppable(vtkAlgorithm& filter);
  void abortIfStopped(vtkObject* filter, unsigned long event, void* data);

  std::atomic<bool> m_stop = false;
  ON_BoundingBox m_clipBox;
  int m_resolution = 100;
  int m_targetPolygonCount = 1 << 21;
  double m_isoValue = 0;
  vtkSmartPointer<vtkImageData> m_input;
  vtkSmartPointer<vtkPolyData> m_result;
};
