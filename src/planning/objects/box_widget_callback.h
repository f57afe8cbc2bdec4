#pragma once

class CTarveluneDoc;
class oxaBoxWidget;

/// Follows the drags of an object's box widget. Each time the mouse rests during a drag, and at
/// the release, what the object has moved since becomes one undo step, which also tells a
/// partner; the views follow. Releasing the box of an implant, a reference, a brick or a note
/// marker in a slice view chooses it. The widget owns what is attached.
void attachBoxWidgetCallback(CTarveluneDoc& doc, oxaBoxWidget& widget);
