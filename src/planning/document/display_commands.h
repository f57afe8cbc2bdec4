#pragma once

class CTarveluneDoc;

/// Enters the commands that show a kind of object or allow moving it. They only set the switches of
/// `DisplayState`.
void addDisplayCommands(CTarveluneDoc& doc);
