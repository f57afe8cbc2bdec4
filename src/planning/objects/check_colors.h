#pragma once

class CTarveluneDoc;

/// In the partner edition the check pins and check implants are always cyan, whatever colour they
/// were saved with. Renders only when one of them changed.
void colorCheckObjects(CTarveluneDoc& doc);
