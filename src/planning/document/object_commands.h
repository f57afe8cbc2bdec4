#pragma once

class CTarveluneDoc;

/// Deleting, activating, colouring and locking single objects, and locking them by kind.
void addObjectCommands(CTarveluneDoc& doc);
