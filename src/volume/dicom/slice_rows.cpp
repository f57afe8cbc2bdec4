/*
 * Samples grid rows from one slice or from several of one size at once, leaving the arithmetic to
 * SliceSampler. The constructor of SlicesSideBySide decides once whether the slices can be
 * interleaved; sampleRows then follows that choice by whether m_interleaved is filled.
 */
#include "volume/dicom/slice_rows.h"

#include "volume/dicom/slice_sampler.h"

void sampleSliceRow(const std::vector<std::int16_t>& pixels, int columns, int rows,
                    std::int16_t* to, int count, std::array<double, 2> c,
                    std::array<double, 2> step, std::array<double, 2> offset, bool wide) {
  SliceSampler(pixels, columns, rows).line(to, count, c, step, offset, wide);
}

// The slices are held by pointer and must outlive this object, as sampleRows reads them again.
SlicesSideBySide::SlicesSideBySide(std::vector<const std::vector<std::int16_t>*> slices,
                                   int columns, int rows)
    : m_slices(std::move(slices)), m_columns(columns), m_rows(rows) {
#if defined(__x86_64__)
  // An empty slice stands for air and has no pixels to interleave; one such slice sends all of
  // them the separate way.
  const bool whole =
      std::ranges::none_of(m_slices, [](const auto* pixels) { return pixels->empty(); });
  const std::size_t pixels = static_cast<std::size_t>(columns) * rows;
  if (hasWideVectors() && whole && !m_slices.empty() && m_slices.size() <= SliceSampler::kLanes &&
      SliceSampler::fitsSideBySide(pixels)) {
    std::vector<const std::int16_t*> from;
    for (const std::vector<std::int16_t>* slice : m_slices) from.push_back(slice->data());
    // Room is taken for all 16 lanes even for fewer slices: three slices of 512 x 512 still take
    // 4194304 values.
    m_interleaved.resize(pixels * SliceSampler::kLanes);
    SliceSampler::interleave(from, m_interleaved.data(), 0, pixels);
  }
#endif
}

void SlicesSideBySide::sampleRows(std::span<std::int16_t* const> to, int count,
                                  std::array<double, 2> c, std::array<double, 2> step,
                                  std::array<double, 2> offset, bool widest) const {
  std::vector<SliceSampler> samplers;
  for (const std::vector<std::int16_t>* pixels : m_slices) {
    samplers.emplace_back(*pixels, m_columns, m_rows);
  }
#if defined(__x86_64__)
  if (!m_interleaved.empty()) {
    std::vector<const SliceSampler*> lanes;
    for (const SliceSampler& sampler : samplers) lanes.push_back(&sampler);
    // The offset is taken off here because linesSideBySide has no parameter for it, unlike line.
    SliceSampler::linesSideBySide(lanes, m_interleaved.data(), to.data(), count,
                                  {c[0] - offset[0], c[1] - offset[1]}, step, widest);
    return;
  }
#endif
  for (std::size_t l = 0; l < samplers.size(); ++l) samplers[l].line(to[l], count, c, step, offset);
}
