/*
 * Stores a picked curve as the text of its surface net and rebuilds it from that text. Read
 * unpacks the record and hands the text to readNet, which exchanges the net's plain points for
 * ones with spheres. The curve holds its net together with a raw pointer to one of that net's
 * lists, so the two must change together.
 */
#include "casefile/objects/picked_curve.h"

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkSphereSource.h>

#include <QCoreApplication>
#include <sstream>
#include <utility>

#include "casefile/objects/marker_sphere.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/base/log.h"
#include "kernel/surfnet/offset_grid.h"
#include "kernel/surfnet/surface_net.h"

ON_OBJECT_IMPLEMENT(oxaPickedCurve, ON_Object, "71005508-8CD2-4c65-B747-1D553CE1BF6D");

namespace {

std::shared_ptr<Qsn::CSurfaceNet> newNet() {
  auto net = std::make_shared<Qsn::CSurfaceNet>();
  // An insertion that the net records for undo may close a list, and its undo keeps it closed.
  net->autoClose = true;
  return net;
}

std::string damagedCurve() {
  return QCoreApplication::translate("Message", "The points of a picked curve are damaged.")
      .toStdString();
}

}  // namespace

oxaPickedPoint::oxaPickedPoint(const Point3f& position, double radius) : CGridPoint(position) {
  MarkerSphere made = markerSphere(position.x(), position.y(), position.z(), radius);
  m_sphere = std::move(made.sphere);
  m_actor = std::move(made.actor);
}

oxaPickedPoint::~oxaPickedPoint() = default;

// The list comes out of the net, so m_net must stay declared before m_pointList.
oxaPickedCurve::oxaPickedCurve() : m_net(newNet()), m_pointList(&m_net->addPointList()) {}

oxaPickedCurve::~oxaPickedCurve() = default;

bool oxaPickedCurve::Write(ON_BinaryArchive& archive) const {
  std::ostringstream text;
  if (!m_net->write(text, false)) return archive.Fail(damagedCurve());
  std::string bytes = std::move(text).str();
  // The terminator counts towards the buffer's size; Read cuts the text at the first one.
  bytes.push_back('\0');
  return archive.WriteInt(kRecordVersion) &&
         archive.WriteCompressedBuffer(bytes.data(), bytes.size());
}

bool oxaPickedCurve::Read(ON_BinaryArchive& archive) {
  std::int32_t version = -1;
  if (!archive.ReadInt(version)) return false;
  if (version > kRecordVersion) return refuseNewerRecord(archive);
  std::string bytes;
  if (!archive.ReadCompressedBuffer(bytes)) return false;
  std::istringstream text(bytes.substr(0, bytes.find('\0')));
  return readNet(text) || archive.Fail(damagedCurve());
}

bool oxaPickedCurve::readNet(std::istream& text) {
  const std::shared_ptr<Qsn::CSurfaceNet> read = newNet();
  if (!read->read(text)) return false;
  std::vector<std::pair<GridPointPtr, GridPointPtr>> pairs;
  for (const GridPointPtr& point : read->collectPoints(false))
    pairs.emplace_back(point, std::make_shared<oxaPickedPoint>(point->position(), kMarkerRadius));
  if (!read->substitutePoints(pairs))
    logfile::diagnostics() << "oops subStitute points did not suceed\n";
  // Only the first list becomes the curve; a net without lists gets a new one, so that pointList()
  // has something to refer to.
  COffset_PointList* list = read->listCount() > 0 ? read->getPointList(0) : &read->addPointList();
  list->interpolate();
  // Nothing of the curve changes before this point, and copies that shared the former net go on
  // holding it.
  m_net = read;
  m_pointList = list;
  return true;
}
