#pragma once

class CFlatMesh;

/// The least distance of the template's vertices to the scan's surface, or `within` when none
/// comes nearer than that. A template that entered the scan would meet it where it crosses, at 0.
double nearestApproach(const CFlatMesh& guide, const CFlatMesh& scan, double within);
