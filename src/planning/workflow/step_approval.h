#pragma once

#include "support/commands/gui_command.h"

class CTarveluneDoc;

/// Asks whether the step is approved, where the process type has such a question and the step has
/// something to approve, and records the answer. Without asking the answer is `assumeApproved`,
/// unless that would approve a step against its warnings: the implant step's question names the
/// implants that reach into a nerve canal or leave the bone, and is then asked all the same.
bool askStepApproval(CTarveluneDoc& doc, oxaGuiCommand step, bool ask, bool assumeApproved = false);

/// Names the steps that are not approved and, before a printed plan, the implants that reach into
/// a nerve canal and a surgical plan that would hold no implant; returns whether the export may go
/// on. Nothing is asked when there is nothing to name.
bool confirmUnapprovedSteps(CTarveluneDoc& doc, oxaGuiCommand exportCommand);
