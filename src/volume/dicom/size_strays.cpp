/*
 * Projects each stray slice on the stack's normal to find the slot it would have filled, and
 * gathers the slots that stand empty. Every stray is named in a single warning, whether or not it
 * matches a slot. The first slice of the stack supplies the normal and the usual size, so the
 * stack must not be empty and that slice must have a file.
 */
#include "volume/dicom/size_strays.h"

#include <cmath>
#include <set>

#include "volume/dicom/pixels.h"

using namespace dicom;

std::set<std::int64_t> noteSizeStrays(const std::vector<DicomImageLocation>& strays,
                                      const SliceStack& stack, std::optional<double> firstDistance,
                                      QStringList& warnings) {
  const DicomImageLocation& kept = stack.slices.front();
  const CVector<double, 3> normal = kept.getImagePlaneNormal();
  const auto size = std::ssize(stack.slices);
  std::set<std::int64_t> places;
  QStringList named;
  for (const DicomImageLocation& stray : strays) {
    if (firstDistance) {
      // With the first slice at 10 mm and a spacing of 2 mm, a stray at 16.1 mm lies 3.05 steps
      // along and takes place 3; one at 17 mm lies at 3.5, half a step from any place, and takes
      // none.
      const double steps = (dot(stray.position, normal) - *firstDistance) / stack.spacing[2];
      // However far from the stack it lies, an image of the scan's orientation that is neither a
      // scout nor one of a further scan may be a slice of the scan that the volume lacks.
      const std::int64_t place = std::llround(steps);
      const bool inPlace = std::abs(steps - static_cast<double>(place)) <= 0.1;
      // The bounds are tested before the index is used. A slot without a file is an empty one, and
      // two strays at the same slot count as one place.
      if (inPlace && place >= 0 && place < size && !stack.slices[place].file) places.insert(place);
    }
    named << DicomData::tr("%1: %2 x %3 pixels")
                 .arg(sliceFileName(stray))
                 .arg(stray.file->columns())
                 .arg(stray.file->rows());
  }
  const auto count = static_cast<int>(named.size());
  if (count == 0) return places;
  const int columns = kept.file->columns(), rows = kept.file->rows();
  QString notice =
      count == 1
          ? DicomData::tr("Left out 1 slice of another size than the other %1 x %2 pixels.")
                .arg(columns)
                .arg(rows)
          : DicomData::tr("Left out %1 slices of another size than the other %2 x %3 pixels.")
                .arg(count)
                .arg(columns)
                .arg(rows);
  if (!places.empty()) {
    notice += ' ' + (count == 1 ? DicomData::tr("The volume holds air in its place.")
                                : DicomData::tr("The volume holds air in their places."));
  }
  warnings << notice + "\n" + listedNames(named);
  return places;
}
