#pragma once

#include <iosfwd>

#include "kernel/nurbs/constraints/constraint_kinds.h"

// The words that stand for enumerations in the text forms. A writer puts a blank behind its word.
// A reader consumes one word and gives the first value for an unknown one (`fixed` for a single
// point's mode).

std::ostream& writeConstraintKindKey(std::ostream& out, ConstraintKind kind);
std::ostream& writeBoundaryPositionKey(std::ostream& out, BoundaryPosition position);
std::ostream& writeContinuityKey(std::ostream& out, ContinuityKind continuity);
std::ostream& writeWeightsModeKey(std::ostream& out, CFixWeightsConstraint::Mode mode);
std::ostream& writeSingleModeKey(std::ostream& out, CIJSingleConstraint::Mode mode);

ConstraintKind readConstraintKindKey(std::istream& in);
BoundaryPosition readBoundaryPositionKey(std::istream& in);
ContinuityKind readContinuityKey(std::istream& in);
CFixWeightsConstraint::Mode readWeightsModeKey(std::istream& in);
CIJSingleConstraint::Mode readSingleModeKey(std::istream& in);
