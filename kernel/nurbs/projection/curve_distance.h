#pragma once

class CParametricGeometry;

/// The least distance between two curves, sought from the nearest pair of 51 samples on each. `s`
/// and `t` receive its parameters. The largest float for a null curve.
double curveCurveDistance(const CParametricGeometry* a, const CParametricGeometry* b,
                          double* s = nullptr, double* t = nullptr);
