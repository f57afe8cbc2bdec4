#pragma once

class CTarveluneDoc;

/// Enters the commands of the workflow itself (process types, approvals, undo and redo) and the
/// guards that leave one step before another is entered. The steps' own rows are their owners'.
void addStepCommands(CTarveluneDoc& doc);
