#pragma once

#include <gmock/gmock.h>

#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "tests/support/fake_step_bar.h"
#include "tests/support/scripted_prompts.h"

/// A document without a window.
class PlanningTest : public testing::Test {
 protected:
  PlanningTest() { doc.surroundings().stepBar = &stepBar; }
  // The stand-ins that a test hands the document die before it, which may still turn to them as
  // it goes: a fit left running, for one, ends with it.
  ~PlanningTest() override { doc.surroundings() = {}; }

  ScriptedPrompts prompts;
  FakeStepBar stepBar;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
};
