/*
 * Works out the space that a case takes up. It starts from the box of the bite splines and widens
 * it by each object that the scope admits, after moving that object's own box by the placement
 * kept in its user data.
 */
#include "planning/case/case_bounds.h"

#include "casefile/objects/case_object.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "export/cad/plan_helpers.h"

namespace {

/// Some old cases hold placements of this size, which would leave nothing to see.
constexpr double kAbsurdSize = 1e10;

Box3d placedBox(ON_Object* object) {
  const oxaPolyData* body = bodyMeshOf(object);
  const auto* geometry = body ? body : dynamic_cast<const ON_Geometry*>(object);
  const ON_BoundingBox box = geometry ? geometry->GetBBox() : ON_BoundingBox();
  if (!box.IsValid()) return {};
  // The placement is read from the same geometry that gave the box, so an object with a body mesh
  // is placed by that mesh's user data.
  const ON_Xform placement = getObjectUserDataXform(geometry);
  return toBox(std::abs(placement[0][3]) > kAbsurdSize ? box : placement * box);
}

}  // namespace

Box3d toBox(const ON_BoundingBox& box) {
  if (!box.IsValid()) return {};
  return {{box.m_min.x, box.m_min.y, box.m_min.z}, {box.m_max.x, box.m_max.y, box.m_max.z}};
}

Box3d getCaseBoundingBox(const oxaDocument& model, Scope scope) {
  Box3d box = toBox(getBiteSplineBoundingBox(model));
  for (const ONX_Model_Object& record : model.m_object_table) {
    const int layer = record.m_attributes.m_layer_index;
    if (scope == Scope::AllVersions || layer == 0 || layer == model.currentLayerIndex()) {
      box.include(placedBox(record.m_object.get()));
    }
  }
  return box;
}
