#pragma once

class CTarveluneDoc;
class VolumeRendering;

/// Enters the commands that set how the 3-D view shows the CT.
void addVolumeCommands(CTarveluneDoc& doc, VolumeRendering& rendering);
