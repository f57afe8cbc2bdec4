/*
 * Reads and writes constraints as text. Reading takes the word for the kind, makes an object of
 * that kind and lets its readText fill in the rest; writing puts out the same word and then the
 * fields. Each readText takes the values in the order in which its writeFields gives them, so the
 * two must change together.
 */
#include <istream>
#include <ostream>

#include "kernel/base/log.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/text/keys.h"

namespace {

// Whatever length the text gives them, both have three entries afterwards.
std::istream& readPointAndDirection(std::istream& in, Vector& point, Vector& direction) {
  for (Vector* vector : {&point, &direction}) {
    vector->resize(3);
    in >> *vector;
    vector->resize(3);
  }
  return in;
}

std::unique_ptr<iTorv::CConstraint> makeConstraint(ConstraintKind kind) {
  switch (kind) {
    case ConstraintKind::Boundary:
      return std::make_unique<CBoundaryConstraint>();
    case ConstraintKind::IJRegion:
      return std::make_unique<CIJRegionConstraint>();
    case ConstraintKind::Weights:
      return std::make_unique<CFixWeightsConstraint>();
    case ConstraintKind::IJRelation:
      return std::make_unique<CIJRelationConstraint>();
    case ConstraintKind::IJSingle:
      return std::make_unique<CIJSingleConstraint>();
    case ConstraintKind::KnotContinuity:
      return std::make_unique<CRemoveKnotsConstraint>();
    case ConstraintKind::AllNormals:
      return std::make_unique<CAllNormalsConstraint>();
    // This kind has a word in the text but no object here, so readConstraint reports it and
    // returns null.
    case ConstraintKind::SimpleGeometry:
      break;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<iTorv::CConstraint> readConstraint(std::istream& in) {
  const ConstraintKind kind = readConstraintKindKey(in);
  // Must come before the kind is used: on a failed stream it may be just the fallback value, which
  // would otherwise pass for a constraint that was read.
  if (!in) return nullptr;
  auto constraint = makeConstraint(kind);
  if (!constraint) {
    auto message = logfile::diagnostics();
    writeConstraintKindKey(message << "unKnown constraint ", kind) << " found.\n";
    return nullptr;
  }
  // The stream's state decides: if any field could not be read, the half-filled constraint is
  // destroyed and the caller gets null.
  return constraint->readText(in) ? std::move(constraint) : nullptr;
}

std::ostream& iTorv::CConstraint::writeText(std::ostream& out) const {
  // Holds until the function returns, so it covers the vectors that writeFields puts out.
  const ScopedVectorPrecision digits(16);
  writeFields(writeConstraintKindKey(out, kind()));
  return out;
}

void CBoundaryConstraint::writeFields(std::ostream& out) const {
  writeBoundaryPositionKey(out, position);
  writeContinuityKey(out, continuity) << "\n " << point << "\n " << direction;
}

std::istream& CBoundaryConstraint::readText(std::istream& in) {
  position = readBoundaryPositionKey(in);
  continuity = readContinuityKey(in);
  return readPointAndDirection(in, point, direction);
}

void CFixWeightsConstraint::writeFields(std::ostream& out) const { writeWeightsModeKey(out, mode); }

std::istream& CFixWeightsConstraint::readText(std::istream& in) {
  mode = readWeightsModeKey(in);
  return in;
}

void CIJRegionConstraint::writeFields(std::ostream& out) const {
  out << iMin << ' ' << iMax << ' ' << jMin << ' ' << jMax;
}

std::istream& CIJRegionConstraint::readText(std::istream& in) {
  return in >> iMin >> iMax >> jMin >> jMax;
}

void CIJRelationConstraint::writeFields(std::ostream& out) const {
  for (const int index : {i1, j1, i2, j2, i3, j3}) out << index << ' ';
  out << ratio;
}

std::istream& CIJRelationConstraint::readText(std::istream& in) {
  return in >> i1 >> j1 >> i2 >> j2 >> i3 >> j3 >> ratio;
}

void CIJSingleConstraint::writeFields(std::ostream& out) const {
  writeSingleModeKey(out, mode) << i << ' ' << j << ' ' << point << ' ' << direction;
}

std::istream& CIJSingleConstraint::readText(std::istream& in) {
  mode = readSingleModeKey(in);
  // The argument is evaluated before the call runs, so i and j are taken from the stream ahead of
  // the two vectors.
  return readPointAndDirection(in >> i >> j, point, direction);
}

void CRemoveKnotsConstraint::writeFields(std::ostream& out) const {
  for (const int value : {firstKnot, lastKnot, firstRow, lastRow}) out << value << ' ';
  // The number of counts precedes them, so that the reader knows where the list ends: the counts 1
  // and 3 are written as "2 1 3 ".
  out << (inU ? 1 : 0) << ' ' << (textFlag ? 1 : 0) << ' ' << removeCounts.count() << ' ';
  for (const int count : removeCounts) out << count << ' ';
}

std::istream& CRemoveKnotsConstraint::readText(std::istream& in) {
  int stated = 0;
  in >> firstKnot >> lastKnot >> firstRow >> lastRow >> inU >> textFlag >> stated;
  // Without this, reading into an object that already has counts would append to them.
  removeCounts.clear();
  // The size is tested before the next number is taken, so nothing behind the list is consumed. A
  // stated number of zero or less reads none, and a missing count ends the loop with the stream
  // failed.
  for (int count = 0; removeCounts.count() < stated && in >> count;) removeCounts.Add(count);
  return in;
}
