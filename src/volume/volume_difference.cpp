/*
 * Subtracts an earlier scan from the volume it is called on, after a linear match of their grey
 * ranges, and makes the result the volume's own image. Control runs from computeDifferenceVolume,
 * which inverts the alignment and asks for both ranges, to subtract, which walks the later scan's
 * grid and looks up the nearest earlier voxel for each of its own. The volume is changed only once
 * both ranges are in, so quitting at either question leaves it as it was.
 */
#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <numeric>
#include <sstream>

#include "casefile/texts/user_strings.h"
#include "kernel/base/log.h"
#include "volume/volume_data.h"

namespace {

/// Nothing when the user quits.
std::optional<Interval> askForRange(const oxaVolumeData::TextPrompt& ask, const char* question,
                                    const oxaVolumeData& volume) {
  // The quantiles are only shown as a hint. An empty answer does not accept them but brings the
  // question again.
  const Interval offered(volume.getQuantile(5), volume.getQuantile(75));
  for (;;) {
    const QString answer = ask(QString(question).arg(offered.start).arg(offered.end));
    if (answer == "quit") return std::nullopt;
    std::istringstream numbers(answer.toStdString());
    // The numbers take a decimal point whatever the global locale says.
    numbers.imbue(std::locale::classic());
    // White space must part the two numbers: "100 900" gives [100, 900], while "100,900" stops at
    // the comma and is asked for again.
    if (float a = 0, b = 0; numbers >> a >> b) return Interval(a, b);
  }
}

// Scales first, then shifts: with spacing 0.5 and origin 10, index 4 lies at 12.
ON_Xform indexToWorld(const VoxelGrid& grid) {
  return ON_Xform::Translation({grid.origin[0], grid.origin[1], grid.origin[2]}) *
         ON_Xform::Scale(grid.spacing[0], grid.spacing[1], grid.spacing[2]);
}

// The span does not own the voxels, so the image must outlive the Scan.
struct Scan {
  VoxelGrid grid;
  std::span<const std::int16_t> voxels;
  Interval range;

  Scan(vtkImageData& image, const Interval& greyRange)
      : grid(gridOf(image)), voxels(voxelsOf(image)), range(greyRange) {}

  // Indices are not checked here. With slices of 10 x 20 voxels, (3, 2, 1) is element 3 + 20 + 200
  // = 223.
  double at(std::size_t i, std::size_t j, std::size_t k) const {
    return voxels[i + j * grid.size[0] + k * grid.sliceVoxels()];
  }

  std::optional<double> nearest(const ON_3dPoint& index) const {
    // Half a voxel is added so that the cast below rounds to the nearest: 2.6 becomes 3.1 and
    // gives voxel 3. The test must come before the cast, which would turn -0.1 into 0 and so find
    // a voxel outside the grid.
    const double i = index.x + 0.5, j = index.y + 0.5, k = index.z + 0.5;
    if (i >= 0 && i < grid.size[0] && j >= 0 && j < grid.size[1] && k >= 0 && k < grid.size[2]) {
      return at(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k));
    }
    return std::nullopt;
  }
};

/// Zero where the earlier scan does not reach.
ImagePointer subtract(const Scan& post, const Scan& pre, const ON_Xform& postToPre) {
  // Applied from right to left: later index, later world, earlier world, earlier index.
  const ON_Xform toPreIndex =
      indexToWorld(pre.grid).Inverse() * postToPre * indexToWorld(post.grid);
  // One factor, so that equal ranges map every value exactly onto itself.
  const double gain = pre.range.length() < 2.2e-15 ? 0 : post.range.length() / pre.range.length();
  // One count a slice: makeImage fills a slice within one call, so threads on different slices
  // need no lock.
  std::vector<std::size_t> outsideBySlice(post.grid.size[2]);
  ImagePointer difference = makeImage(post.grid, [&](int i, int j, int k) -> std::int16_t {
    const auto before = pre.nearest(toPreIndex * ON_3dPoint{1.0 * i, 1.0 * j, 1.0 * k});
    if (!before) {
      ++outsideBySlice[k];
      return 0;
    }
    // With ranges [0, 100] before and [50, 250] now, the gain is 2: an earlier 30 becomes 110, and
    // a present 125 leaves 15.
    return toVoxel(post.at(i, j, k) -
                   std::trunc(post.range.start + (*before - pre.range.start) * gain));
  });
  const std::size_t outside = std::reduce(outsideBySlice.begin(), outsideBySlice.end());
  logfile::diagnostics() << "insideCount=" << post.voxels.size() - outside
                         << " outsideCount =" << outside << '\n';
  return difference;
}

}  // namespace

bool oxaVolumeData::computeDifferenceVolume(const oxaVolumeData& pre, const ON_Xform& preToThis,
                                            const TextPrompt& ask, const QString& folder,
                                            QString* error) {
  if (error) error->clear();
  ON_Xform thisToPre = preToThis;
  // Invert works in place. The inverse is needed because the walk goes over this volume's voxels
  // and looks for their place in the other.
  if (!m_image || !pre.m_image || !thisToPre.Invert()) {
    if (error) {
      *error = QCoreApplication::translate("DicomData",
                                           "A difference needs two volumes that are aligned.");
    }
    return false;
  }
  const auto ownRange = askForRange(
      ask, "Range for 'this' scan give A and B in[A,B] (type 'quit' to abort) %1 %2", *this);
  if (!ownRange) return false;
  const auto preRange = askForRange(
      ask, "Range for 'pre' scan give A and B in[A,B] (type 'quit' to abort) %1 %2", pre);
  if (!preRange) return false;

  // subtract returns a new image, so m_image stays whole for as long as it is read.
  setImage(subtract({*m_image, *ownRange}, {*pre.m_image, *preRange}, thisToPre));
  setAttribute(this, "true", kDifference);
  takeOverLossOf(pre);
  return writeCompressedCopy(QDir(folder).filePath("differenceValues.dcm"), error);
}
