#pragma once

class CTarveluneDoc;

/// What the implant tools settle before they run: "ImplantInsert" and "ImplantModify" insert at
/// the teeth marked on the tooth chart, or say that none is marked; "ImplantModify" turns the
/// moving of implants over whatever state it was given; "ImplantSetParallel" makes the active
/// implant the one that the others are made parallel to.
void addImplantGuards(CTarveluneDoc& doc);
