#include "casefile/document/document.h"
#include "casefile/images/image_entry.h"
#include "casefile/objects/poly_data.h"

namespace {

QString resourceKeyOf(const oxaPolyData& object) {
  if (oxaDocument::isLegoBrickObject(&object)) return "brick3002VolumeView";
  return oxaDocument::isJawReferenceName(&object) ? "slimarrow" : "";
}

oxaReference storedTextureOf(const oxaPolyData& object) {
  return {ON_UuidFromString(attributeText(&object, "textureRefUUID").toStdString())};
}

void noteImages(const ONX_Model& model, std::set<ON_UUID>& inUse) {
  for (const ONX_Model_Object& record : model.m_object_table) {
    const CaseObject* object = CaseObject::of(record.m_object.get());
    if (!object) continue;
    for (const oxaReference& image : object->imageReferences()) inUse.insert(image.uuid);
    // Between reading and relinking, the attribute is all that knows of a texture.
    if (const auto* mesh = oxaPolyData::Cast(record.m_object.get())) {
      inUse.insert(storedTextureOf(*mesh).uuid);
    }
  }
}

}  // namespace

void oxaDocument::relinkTexture(oxaPolyData& object) {
  const oxaReference texture = storedTextureOf(object);
  if (oxa2DImageData::Cast(findEntry(texture))) object.setTextureReference(texture);
}

void oxaDocument::relinkDataLibrary() {
  for (oxaPolyData* object : getPolyDataList(Scope::AllVersions)) {
    const ON_Color color = getObjectColor(object).value_or(ON_Color());
    if (color.Red() + color.Green() + color.Blue() > 0) {
      object->setColor255(color.Red(), color.Green(), color.Blue());
    }
    relinkTexture(*object);
    if (object->getLibraryReference().isEmpty()) {
      object->setReference({.key = resourceKeyOf(*object)});
    }
    object->linkToLibrary(*this);
  }
  // A copy, since a hook may change the table.
  for (const ONX_Model_Object& record : std::vector(m_object_table)) {
    CaseObject* object = CaseObject::of(record.m_object.get());
    if (!object) continue;
    object->relink(*this, record.m_attributes.m_layer_index);
    if (oxaPolyData* body = object->bodyMesh()) {
      // A colour that the user gave the body, over the one that the object gave it.
      if (const std::optional<ON_Color> color = getObjectColor(body)) body->setColor(*color);
      body->linkToLibrary(*this);
    }
  }
}

void oxaDocument::linkMeshes() {
  for (CaseObject* object : objectsOf<CaseObject>(Scope::AllVersions)) {
    if (oxaPolyData* body = object->bodyMesh()) body->linkToLibrary(*this);
  }
}

// This library may have dropped what only the stored state of a version refers to.
void oxaDocument::adoptContent(oxaDocument& source, const ONX_Model_Object& record) {
  CaseObject* object = CaseObject::of(record.m_object.get());
  if (!object) return;
  for (const oxaReference& image : object->imageReferences()) adoptEntry(source, image);
  if (oxaPolyData* body = object->bodyMesh()) {
    adoptEntry(source, storedTextureOf(*body));
    relinkTexture(*body);
    // The entry that is here already goes first: it has its side file.
    if (findEntry({body->getLibraryReference().uuid})) body->setPolyData(nullptr);
    body->linkToLibrary(*this);
  }
}

void oxaDocument::purgeDataLibrary() {
  linkMeshes();
  std::set<ON_UUID> inUse;
  for (CaseObject* object : objectsOf<CaseObject>(Scope::AllVersions)) {
    if (const oxaPolyData* body = object->bodyMesh())
      inUse.insert(body->getLibraryReference().uuid);
  }
  noteImages(*this, inUse);
  // An object that an undo brings back has its mesh with it, but its images only here.
  noteImages(removedObjects, inUse);
  removeUnusedEntries(inUse);
}
