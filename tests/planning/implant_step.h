#pragma once

#include "implants/implant_environment.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "support/commands/gui_command.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/support/fake_step_bar.h"
#include "tests/support/sample_implant.h"

/// A case of the lower jaw without a window, editable and at its implant step, with a copy of the
/// sample catalogue.
class ImplantStep : public ScratchCatalogue {
 protected:
  ImplantStep() {
    open();
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    doc.surroundings().stepBar = &stepBar;
    session.setMode(kEditingMode, false, false);
    session.setCurrentJaw(kLowerJaw);
    doc.workflow().setGuiCommand(oxaGuiCommand::Implants);
  }

  ScopedImplantEnvironment environment;
  FakeStepBar stepBar;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
};
