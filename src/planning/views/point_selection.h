#pragma once

#include <QObject>
#include <vector>

#include "kernel/base/vertex.h"

class CTarveluneDoc;

/// What the selection's signal carries for each point; it names no object.
struct oxaObjectRef {
  virtual ~oxaObjectRef() = default;
  void* object = nullptr;
};
Q_DECLARE_METATYPE(oxaObjectRef)

/// Points that the user clicks in the slice views, waited for without leaving the caller: `select`
/// registers the selection, keeps the event loop running until enough points have come or it is
/// cancelled, and gives tool tips and toolbars back as they were.
class oxaGetObject : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSlicePoints = 1;

  oxaGetObject(CTarveluneDoc& doc, int selectionMode);
  ~oxaGetObject() override;

  enum Result { Cancelled = 0, Ended = 1, Completed = 2 };
  /// Returns once `wanted` points have come or the selection was cancelled. Points beyond those
  /// wanted that arrive in the same pass are kept, and complete it as well.
  Result select(int wanted);
  /// A point of the world, from the slice views.
  void setFeedingPoint(double x, double y, double z);
  bool picksPoints() const { return m_selectionMode & kSlicePoints; }
  bool isComplete() const;
  void cancel() { m_cancelled = true; }

  /// In order of arrival, in single precision.
  const std::vector<Point3f>& hits() const { return m_hits; }

 signals:
  void hitOccured(oxaObjectRef reference);
  void selFinished();
  void selCancelled();

 private:
  CTarveluneDoc& m_doc;
  int m_selectionMode;
  bool m_savedToolTips = false;
  bool m_cancelled = false;
  std::vector<Point3f> m_hits;
  int m_wanted = 0;
};
