#pragma once

#include "kernel/base/vertex.h"

class CTarveluneDoc;
class oxaImplant;

/// Stores on the implant how its abutment turns against the occlusion spline: the whole degrees
/// from its axis, laid into the arch's plane, to the spline's tangent at the implant's top, and
/// the parameter of the spline there. Nothing without an abutment widget or a spline.
void updateAbutmentSplineRelation(CTarveluneDoc& doc, oxaImplant* implant);

/// The spline's unit tangent at the implant's top, and the unit direction across the arch in its
/// plane. False without an abutment widget or a spline.
bool getSplineFrameAtImplant(CTarveluneDoc& doc, const oxaImplant* implant, Vec3d& tangent,
                             Vec3d& side);
