#pragma once

#include "support/commands/gui_command.h"

class CTarveluneDoc;

/// Asks whether the step is approved, where the process type has such a question and the step has
/// something to approve, and records the answer. Without asking the answer is `assumeApproved`.
bool askStepApproval(CTarveluneDoc& doc, oxaGuiCommand step, bool ask, bool assumeApproved = false);

/// Names the steps that are not approved and returns whether the export may go on.
bool confirmUnapprovedSteps(CTarveluneDoc& doc, oxaGuiCommand exportCommand);
