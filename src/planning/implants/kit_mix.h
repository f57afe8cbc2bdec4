#pragma once

class oxaDocument;

/// Whether the Tandel kit's elements are kept apart: no implant uses kit 95, or every implant and
/// pin does. Over the current version.
bool isKit95NotMixed(const oxaDocument& model);
