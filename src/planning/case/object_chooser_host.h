#pragma once

#include "dialogs/object_chooser.h"

class CTarveluneDoc;
class oxaDocument;

/// The meshes of the current version in the order of the model, an implant by its body, for the
/// object chooser.
std::vector<ObjectChoice> listChooseableObjects(const oxaDocument& model);

/// The open case as the object chooser sees it.
class ObjectChooserHost final : public IObjectChooserHost {
 public:
  explicit ObjectChooserHost(CTarveluneDoc& doc) : m_doc(doc) {}

  std::vector<ObjectChoice> chooseableObjects() const override;
  Qt::KeyboardModifiers lastKeyModifiers() const override;
  bool runGuiCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                     oxaGuiCommand relatedCommand) override;
  bool executeCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                      oxaGuiCommand relatedCommand, bool mirrorToPartner,
                      const QString& text) override;

 private:
  CTarveluneDoc& m_doc;
};
