#pragma once

#include "kernel/archive/xform.h"

class oxaDocument;

/// The frame that every file of a jaw's planning is written in, its STL files and its CAD file
/// alike, as the map from the case's coordinates into it: the jaw's reference brick, else the
/// jaw's model scan, else the other jaw's brick, else the other jaw's scan, else the jaw's wax-up,
/// else the other jaw's, else the case's own coordinates, which `caseCoordinates` asks for too.
/// The FQ edition takes its reference object, else the jaw's model scan, else the case's
/// coordinates. So the files of one planning lie on each other and on the original file of the
/// scan that the case holds.
ON_Xform planningFileFrame(const oxaDocument& model, bool upperJaw, bool faltrumEdition,
                           bool caseCoordinates);
