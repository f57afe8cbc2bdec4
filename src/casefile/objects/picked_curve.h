#pragma once

#include <vtkActor.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

#include <iosfwd>
#include <memory>

#include "casefile/objects/case_object.h"
#include "kernel/archive/object.h"
#include "kernel/surfnet/grid_point.h"

class COffset_PointList;
namespace Qsn {
class CSurfaceNet;
}

/// A point of a picked curve, with the small sphere that shows it.
class oxaPickedPoint : public Quellorn::CGridPoint {
 public:
  oxaPickedPoint(const Point3f& position, double radius);
  ~oxaPickedPoint() override;

  vtkSphereSource* sphere() const { return m_sphere; }
  vtkActor* actor() const { return m_actor; }

 private:
  vtkSmartPointer<vtkSphereSource> m_sphere;
  vtkSmartPointer<vtkActor> m_actor;
};

/// Points picked on a mesh, in order: one point list of a surface net, which copies of the curve
/// share. The record is the net's text in a compressed buffer; lists of a single point are left
/// out. A record that is damaged, whose check sum fails or whose text is no net, fails the read and
/// changes nothing.
class oxaPickedCurve : public ON_Object, public CaseObject {
  ON_OBJECT_DECLARE(oxaPickedCurve);

  static constexpr std::int32_t kRecordVersion = 2;
  /// Of the spheres of points read from a case.
  static constexpr double kMarkerRadius = 0.25;

  oxaPickedCurve();
  /// Shares net and points, and keeps the id.
  oxaPickedCurve(const oxaPickedCurve&) = default;
  oxaPickedCurve& operator=(const oxaPickedCurve&) = default;
  ~oxaPickedCurve() override;

  /// The name of the case's object that holds it.
  static constexpr char kObjectName[] = "PickedCurve";

  COffset_PointList& pointList() const { return *m_pointList; }
  Qsn::CSurfaceNet& net() const { return *m_net; }

  ON_UUID ModelObjectId() const override { return m_id; }
  bool IsValid(ON_TextLog* = nullptr) const override { return true; }
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;
  /// Takes the net of the text; its points become `oxaPickedPoint`s. False, changing nothing, for a
  /// text that is no net.
  bool readNet(std::istream& text);

 private:
  std::shared_ptr<Qsn::CSurfaceNet> m_net;
  COffset_PointList* m_pointList = nullptr;
  ON_UUID m_id = ON_CreateUuid();
};
