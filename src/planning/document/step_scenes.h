#pragma once

class CTarveluneDoc;

/// Gives the steps that rearrange the display their `StepRules::prepare`: what is shown, what may
/// be moved and where the slices lie. Widgets and the active object are left to `onPrepared`.
void addStepScenes(CTarveluneDoc& doc);
