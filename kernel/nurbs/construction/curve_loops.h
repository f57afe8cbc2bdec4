#pragma once

#include "kernel/nurbs/construction/curve_list.h"

/// Curves in the order in which their ends meet.
struct CurveChain {
  MK::List<iTorv::NurbsSurf*> curves;
  MK::List<int> orientations;  ///< +1 along the chain, -1 against it.
  MK::List<int> indices;       ///< The positions in the list that they came from.
  /// All curves found a place, or the chain closed without the others.
  bool complete = false;
};

/// Grows a chain from the first curve, on from its end (+1) or its start (-1), always to the
/// nearest free end closer than `tolerance`.
CurveChain chainCurves(NurbsSpan curves, double tolerance, int firstOrientation);

/// The chain through the first curve, in both directions. It need not be closed.
CurveChain orderCurveLoop(NurbsSpan curves, double tolerance);

/// Reverses the curves that run against the chain.
void orientChain(CurveChain& chain);

/// Replaces the list by its chain and reverses the curves that run against it. Gaps count up to the
/// shortest length over `divisor`. False, and no change, unless the chain is complete.
bool orientCurveLoop(MK::List<iTorv::NurbsSurf*>& curves, double divisor = 10);

/// Reverses each curve that points against the one before it, judged by their chords or, if the
/// first is cyclic, their start tangents.
void alignCurveDirections(NurbsSpan curves);
