#pragma once

class CTarveluneDoc;

/// The Implants step, the tooth chart, and the steps of the active implant's sizes, kit and
/// sleeve. A step that the catalogue or the kit does not allow changes nothing.
void addImplantCommands(CTarveluneDoc& doc);
