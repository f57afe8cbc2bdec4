#pragma once

#include "planning/tarvelune_doc.h"

/// A host interface of a dialog whose commands go to the document as they are.
template <class Host>
class CommandsToDocument : public Host {
 public:
  explicit CommandsToDocument(CTarveluneDoc& doc) : m_doc(doc) {}

  bool runGuiCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                     oxaGuiCommand relatedCommand) override {
    return m_doc.runGuiCommand(command, state, objectId, relatedCommand);
  }
  bool executeCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                      oxaGuiCommand relatedCommand, bool mirrorToPartner,
                      const QString& text) override {
    return m_doc.executeCommand(command, state, objectId, relatedCommand, mirrorToPartner, text);
  }

 protected:
  CTarveluneDoc& m_doc;
};
