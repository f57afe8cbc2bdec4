#pragma once

#include <QString>

class CTarveluneDoc;

/// Adds a CT vendor's planning from its export folder to the case of the volume that was just
/// read, for the jaw given at start: the jaw's model and the other jaw's as "Antagonist", the
/// bite points, for the lower jaw one nerve a canal, the crowns and further models. What could
/// not be read the user is told, by name; a manifest that cannot be read adds nothing. False then.
bool importWendelholmCase(CTarveluneDoc& doc, const QString& folder, int jaw);
