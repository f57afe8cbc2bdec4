/*
 * Gives the object chooser its list by walking the objects on the model's current layer, and tells
 * it which modifier keys are held.
 */
#include "planning/document/object_chooser_host.h"

#include <vtkPolyData.h>

#include <QGuiApplication>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"

std::vector<ObjectChoice> listChooseableObjects(const oxaDocument& model) {
  std::vector<ObjectChoice> choices;
  for (const int index : model.getCurrentLayerObjects()) {
    ON_Object* object = model.m_object_table[index].m_object.get();
    const oxaPolyData* mesh = oxaPolyData::Cast(object);
    // The choice then carries the id of the body and not that of the implant. `deleteObject` in
    // the object commands maps such an id back to the implant.
    if (const oxaImplant* implant = oxaImplant::Cast(object)) mesh = &implant->mesh;
    if (!mesh) continue;
    vtkPolyData* polygons = mesh->getMesh();
    // A count of -1 marks a mesh that has no polygon data, to tell it from one that has data but 0
    // polygons.
    choices.push_back({mesh->ModelObjectId(), getObjectUserDataNameW(mesh),
                       polygons ? static_cast<int>(polygons->GetNumberOfPolys()) : -1});
  }
  return choices;
}

std::vector<ObjectChoice> ObjectChooserHost::chooseableObjects() const {
  return listChooseableObjects(m_doc.session().model());
}

Qt::KeyboardModifiers ObjectChooserHost::lastKeyModifiers() const {
  return QGuiApplication::keyboardModifiers();
}
