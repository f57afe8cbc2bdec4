#pragma once

class CTarveluneDoc;
class SliceViews;

/// Enters the commands that turn, flip, freeze and lay out the views and switch their aids.
void addViewCommands(CTarveluneDoc& doc, SliceViews& views);
