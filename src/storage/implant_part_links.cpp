/*
 * Corrects the implant ids that parts carry, in two passes over the object table. The first pass
 * indexes the implants by id and by tooth; the second redirects parts that name an implant of
 * another layer and notes repeated parts, which are removed at the end.
 */
#include "storage/implant_part_links.h"

#include <map>
#include <set>
#include <tuple>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/part_names.h"
#include "kernel/base/log.h"

namespace {

struct PlacedImplant {
  const oxaImplant* implant;
  int layer;
};

}  // namespace

int relinkImplantParts(oxaDocument& model) {
  std::map<QString, PlacedImplant> byId;
  std::map<std::pair<int, int>, const oxaImplant*> byTooth;
  for (const ONX_Model_Object& record : model.m_object_table) {
    const auto* implant = oxaImplant::Cast(record.m_object.get());
    if (!implant) continue;
    const int layer = record.m_attributes.m_layer_index;
    byId.emplace(toQString(implant->ModelObjectId()), PlacedImplant{implant, layer});
    // emplace keeps the first implant of a tooth, the same one that removeDuplicateImplants
    // leaves.
    byTooth.emplace(std::pair{layer, implant->getFdiNumber()}, implant);
  }

  std::set<std::tuple<int, QString, QString>> taken;
  std::vector<const ON_Object*> seconds;
  for (const ONX_Model_Object& record : model.m_object_table) {
    auto* part = oxaPolyData::Cast(record.m_object.get());
    if (!part) continue;
    QString id = attributeText(part, kImplantOfPartKey);
    if (id.isEmpty()) continue;
    const int layer = record.m_attributes.m_layer_index;
    // A part in layer 2 that names the implant at tooth 36 of layer 1 gets the one at 36 in layer
    // 2.
    if (const auto named = byId.find(id); named != byId.end() && named->second.layer != layer) {
      const auto own = byTooth.find({layer, named->second.implant->getFdiNumber()});
      // Without an implant at that tooth the part keeps its old id and is not counted as a repeat.
      if (own == byTooth.end()) continue;
      id = toQString(own->second->ModelObjectId());
      setAttribute(part, id, kImplantOfPartKey);
    }
    // Tested with the corrected id, since two parts may come to share an implant only through the
    // correction.
    if (!taken.emplace(layer, id, attributeText(part, kPartKindKey)).second)
      seconds.push_back(part);
  }
  // Removed only now, because the loop above walks through the same table.
  for (const ON_Object* part : seconds) {
    logfile::diagnostics() << "second part of one implant removed: "
                           << attributeText(part, kPartKindKey).toStdString() << '\n';
    model.removeObject(part);
  }
  return static_cast<int>(seconds.size());
}
