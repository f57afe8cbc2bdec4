#pragma once

class CTarveluneDoc;

/// Lets "ImplantDelete" ask before the implant goes: by the object given, or else by the tooth
/// number in its state. A locked implant is refused.
void addImplantDeleteGuard(CTarveluneDoc& doc);
