/*
 * Reaches the CaseObject side of archive objects and builds on it to renew identities, and ends
 * the reading of records that are too new. The functions accept objects of classes that do not
 * take part and answer null or false for them.
 */
#include "casefile/objects/case_object.h"

#include <QCoreApplication>

#include "casefile/objects/poly_data.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/archive/user_string_list.h"
#include "support/prompts/user_prompts.h"

// A cross-cast: ON_Object and CaseObject are separate bases of one object, so a static_cast
// between them would not compile.
CaseObject* CaseObject::of(ON_Object* object) { return dynamic_cast<CaseObject*>(object); }

oxaPolyData* bodyMeshOf(ON_Object* object) {
  CaseObject* hooks = CaseObject::of(object);
  return hooks ? hooks->bodyMesh() : nullptr;
}

bool renewObjectIds(ON_Object* object) {
  if (auto* list = ON_UserStringList::Cast(object)) {
    list->m_userdata_uuid = ON_CreateUuid();
    return true;
  }
  // A mesh object may name itself as its body; the comparison keeps it from being renewed twice.
  // The embedded body's result does not affect the return value.
  if (oxaPolyData* body = bodyMeshOf(object); body && body != object) body->renewIds();
  CaseObject* hooks = CaseObject::of(object);
  return hooks && hooks->renewIds();
}

bool refuseNewerRecord(ON_BinaryArchive& archive, const QString& title, const QString& text) {
  if (auto* prompts = archive.Context<UserPrompts>()) {
    prompts->show({.text = text, .title = title, .icon = QMessageBox::Critical});
    // Clearing the context keeps further refused records in the same archive from prompting again.
    archive.SetContext<UserPrompts>(nullptr);
  }
  return archive.Fail(text.toStdString());
}

bool refuseNewerRecord(ON_BinaryArchive& archive) {
  return refuseNewerRecord(
      archive, QCoreApplication::translate("Message", "Version conflict"),
      QCoreApplication::translate(
          "Message",
          "Data not readable, it is from a newer software release. Please update your software"));
}
