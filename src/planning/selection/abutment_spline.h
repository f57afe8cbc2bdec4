#pragma once

#include "kernel/base/vertex.h"

class CTarveluneDoc;
class oxaImplant;

/// Stores on the implant how its abutment turns against the occlusion spline: the whole degrees
/// from its axis, laid into the arch's plane, to the spline's tangent at the implant's top, and
/// the parameter of the spline there. Nothing without an abutment widget or a spline. The arch is
/// taken as running from the patient's right to the left, whichever end its points start from: in
/// either jaw a head that leans towards the patient's left reads 0, to the tongue 90, to the cheek
/// 270.
void updateAbutmentSplineRelation(CTarveluneDoc& doc, oxaImplant* implant);

/// The same for every implant of the current jaw, whose arch the turn is read against: after the
/// arch moved, or when an implant is first shown.
void updateAbutmentSplineRelations(CTarveluneDoc& doc);

/// The spline's unit tangent at the implant's top, towards the patient's left, and the unit
/// direction across the arch in its plane, towards its inside. False without an abutment widget or
/// a spline.
bool getSplineFrameAtImplant(CTarveluneDoc& doc, const oxaImplant* implant, Vec3d& tangent,
                             Vec3d& side);
