#pragma once

#include "dialogs/object_chooser.h"
#include "planning/commands/commands_to_document.h"

class oxaDocument;

/// The meshes of the current version in the order of the model, an implant by its body, for the
/// object chooser.
std::vector<ObjectChoice> listChooseableObjects(const oxaDocument& model);

/// The open case as the object chooser sees it.
class ObjectChooserHost final : public CommandsToDocument<IObjectChooserHost> {
 public:
  using CommandsToDocument::CommandsToDocument;

  std::vector<ObjectChoice> chooseableObjects() const override;
  Qt::KeyboardModifiers lastKeyModifiers() const override;
};
