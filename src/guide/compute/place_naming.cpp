/*
 * Words the places at which a template has a problem: which element lies there and how far below
 * the tooth tips. Elements are found by their bounding boxes, so a match is approximate.
 */
#include "guide/compute/place_naming.h"

#include <QCoreApplication>

#include <algorithm>

#include "kernel/mesh/flat_mesh.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

// The smallest element whose solid was there; a sleeve support names its tooth.
QString elementAt(const Point3d& at, const PlaceNaming& naming) {
  const GuidePiece* best = nullptr;
  for (const GuidePiece& piece : naming.pieces) {
    Box3f around = piece.box;
    around.widen(0.5f);
    if (!around.contains(Point3f(at))) continue;
    // Sizes are compared on the boxes before widening; on a tie the earlier piece stays.
    if (!best || piece.box.diagonal() < best->box.diagonal()) best = &piece;
  }
  return best ? best->name : tr("the template");
}

}  // namespace

// Below the highest point of the scan within 4 mm across.
double depthBelowTips(const Point3d& at, const CFlatMesh& scan, const Vec3d& up) {
  const double height = dot(Vec3d(at), up);
  // Starting from the point's own height keeps the depth from going negative, and gives 0 when no
  // vertex is near.
  double tips = height;
  for (const Point3f& v : scan.vertices()) {
    const Vec3d offset = Point3d(v) - at;
    const double rise = dot(offset, up);
    // Removing the rise leaves the distance across, which needs up to be of unit length. An offset
    // 2 across and 3 up counts and gives a depth of 3.
    if ((offset - rise * up).length() < 4) tips = std::max(tips, height + rise);
  }
  return tips - height;
}

// The least that the elements there keep from the scan.
double clearanceAt(const Point3d& at, const PlaceNaming& naming) {
  double least = kScanClearance;
  for (const GuidePiece& piece : naming.pieces) {
    Box3f around = piece.box;
    around.widen(0.5f);
    if (around.contains(Point3f(at))) least = std::min(least, piece.clearance);
  }
  return least;
}

QString placeName(const Point3d& at, const CFlatMesh& scan, const PlaceNaming& naming) {
  return tr("at %1, %2 mm below the tips of the teeth")
      .arg(elementAt(at, naming))
      .arg(depthBelowTips(at, scan, naming.up), 0, 'f', 1);
}

QString listedPlaces(const std::vector<QString>& names, std::size_t total) {
  // The list must hold at least one name. With 3 names and a total of 5, the text ends in 2 more
  // places.
  QString text = names.front();
  for (std::size_t k = 1; k < names.size(); ++k) text += tr("; ") + names[k];
  if (total > names.size()) {
    text += tr(" and %n more place(s)", nullptr, static_cast<int>(total - names.size()));
  }
  return text;
}
