#pragma once

#include <optional>
#include <vector>

#include "analysis/surface_comparison.h"

class CFlatMesh;

/// A comparison surface in case coordinates, with the number of its name.
struct NumberedSurface {
  int number = -1;
  const CFlatMesh* mesh = nullptr;
};

/// One compared pair: the lower number is the reference.
struct ComparedPair {
  int reference = 0;
  int compared = 0;
  std::optional<SurfaceComparison> comparison;  ///< None where the pair was not compared.
};

/// Compares the pair, the lower number being the reference. None where a surface has no mesh or
/// the pair cannot be compared.
std::optional<SurfaceComparison> compareVCSurfacePair(VCAnalyseRecord& record,
                                                      const NumberedSurface& reference,
                                                      const NumberedSurface& compared);

/// Compares the surfaces pair by pair, each pair once, and appends the summary to the record's
/// report. Of two surfaces with one number the later counts. With a standard shape only the
/// lowest-numbered surface is the reference.
std::vector<ComparedPair> summariseVCSurfaceComparisons(
    VCAnalyseRecord& record, const std::vector<NumberedSurface>& surfaces);
