#pragma once

class CTarveluneDoc;

/// What the user meets before a lock or a deletion of a single object runs: "ImplantLock" and
/// "SafetyPinDelete" name what is missing or locked and ask before a pin goes; "ObjectLock" turns
/// the lock of the object given, or else of the active one, over.
void addObjectGuards(CTarveluneDoc& doc);
