#pragma once

#include <optional>
#include <span>

#include "casefile/texts/user_strings.h"
#include "kernel/base/vertex.h"

class oxaDocument;

/// The count and then the values, with seven significant digits, on the current version.
bool setCaseDoubleArrayAttribute(oxaDocument& model, std::span<const double> values,
                                 const AttributeKey& key);
/// A point or a colour; none unless the attribute holds exactly three numbers.
std::optional<Point3d> getCaseTriple(const oxaDocument& model, const AttributeKey& key);
