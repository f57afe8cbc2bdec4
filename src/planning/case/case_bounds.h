#pragma once

#include "casefile/document/document.h"
#include "kernel/base/box.h"

/// Around the placed objects and the stored points of both bite splines; empty for an empty case.
/// What lies on the case's own layer belongs to every version.
Box3d getCaseBoundingBox(const oxaDocument& model, Scope scope);

Box3d toBox(const ON_BoundingBox& box);
