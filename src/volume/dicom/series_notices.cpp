#include "volume/dicom/series_notices.h"

#include <QFileInfo>
#include <cmath>

#include "volume/dicom/data_set.h"
#include "volume/dicom/pixels.h"

using namespace dicom;

namespace {

// A bound, so rounded up: 0.0249 mm read as "no more than 0.02". Within a nanometre of a
// hundredth is on it.
double hundredthsUp(double millimetres) { return std::ceil(100 * millimetres - 1e-4) / 100; }

}  // namespace

QString turnNotice(const StackTurn& turn, bool resampled) {
  const int decimals = turn.degrees < 0.1 ? 3 : 1;
  // Laid along the patient's axes in another order, a series turned by a right angle about a
  // slanted axis is turned by far less: the user knows the series by its whole turn.
  const QString turned =
      std::abs(turn.wholeDegrees - turn.degrees) < 0.05
          ? DicomData::tr(
                "The slices of this series lie turned by %1 degrees against the patient's axes.")
                .arg(turn.degrees, 0, 'f', decimals)
          : DicomData::tr(
                "The slices of this series lie turned by %1 degrees against the "
                "patient's axes, and by %2 degrees against the nearest of them once "
                "rows, columns and slices are exchanged.")
                .arg(turn.wholeDegrees, 0, 'f', 1)
                .arg(turn.degrees, 0, 'f', decimals);
  return turned + ' ' +
         (resampled
              ? DicomData::tr("They were sampled anew along the patient's axes, so that the volume "
                              "and everything planned on it keep the patient's coordinates.")
              : DicomData::tr("The volume was taken as straight: no point of it lies more than %1 "
                              "mm from its place.")
                    .arg(hundredthsUp(turn.largestShift), 0, 'f', 2));
}

// A volume holds 16 bits; a series stored in all 16 bits without a sign, as some cone-beam
// scanners write it, loses the contrast between its densest parts, and that must not pass as the
// patient's.
QString cutNotice(std::size_t cut) {
  return DicomData::tr(
             "The grey values of %1 voxels lie beyond -32768 to 32767, which the volume holds, and "
             "were cut off there: the densest parts, such as enamel, bone and metal, look alike "
             "where they are.")
      .arg(cut);
}

// Such slices are read, as some writers pad their pixel data, but the user must see them: bytes
// put into the pixel data would shift the image after them, and that looks like anatomy.
void warnOfMismatchedPixels(SliceStack& stack) {
  QStringList named;
  const DicomFile* last = nullptr;
  for (const DicomImageLocation& slice : stack.slices) {
    if (!slice.file || slice.file == last) continue;
    last = slice.file;
    if (const auto mismatch = pixelDataMismatch(*slice.file)) {
      named << QFileInfo(QString::fromStdString(slice.file->path)).fileName() + ": " + *mismatch;
    }
  }
  if (named.isEmpty()) return;
  constexpr int kNamed = 5;
  const qsizetype count = named.size();
  if (count > kNamed) named = named.mid(0, kNamed) << "...";
  stack.warnings << DicomData::tr(
                        "The pixel data of %1 slices does not match their rows, columns and bits: "
                        "their images may be shifted or damaged. Check them before planning.\n%2")
                        .arg(count)
                        .arg(named.join('\n'));
}

std::optional<QString> modalityNotice(const DicomDataSet& header) {
  const QString modality = QString::fromStdString(header.text(kModality).value_or(""));
  const std::optional<QString> image = imageOfNoDensities(modality);
  if (!image) return std::nullopt;
  return DicomData::tr(
             "The series is %1 (modality %2), not a CT: its grey values are no densities. The bone "
             "level, the bone surface and the grey values shown do not tell bone as in a CT.")
      .arg(*image, modality.trimmed());
}

// A lossy stream keeps the look of the scan and loses its fine detail, which is where an implant
// is planned: the user must know, and so must whoever gets the volume exported.
QString lossyNotice(const LossyCompression& lossy) {
  if (lossy.possible) {
    return DicomData::tr(
        "The images of this series are stored as JPEG 2000 of a kind that keeps every value "
        "only where the whole stream was kept, and neither the images nor their headers say "
        "whether it was: fine detail, such as thin bone, the canal of the nerve and the edges of "
        "roots, may have been blurred or altered. Plan on an uncompressed series where there is "
        "one.");
  }
  QStringList how;
  if (!lossy.method.isEmpty()) how << lossyMethodName(lossy.method);
  bool isNumber = false;
  if (const double ratio = lossy.ratio.section('\\', 0, 0).toDouble(&isNumber); isNumber) {
    how << DicomData::tr("ratio %1:1").arg(QString::number(ratio, 'g', 4));
  }
  const QString notice =
      DicomData::tr(
          "The images of this series were compressed with loss%1: fine detail, such "
          "as thin bone, the canal of the nerve and the edges of roots, may be "
          "blurred or altered. Plan on an uncompressed series where there is one.")
          .arg(how.isEmpty() ? QString() : " (" + how.join(", ") + ")");
  if (!lossy.ratio.isEmpty() && !lossy.method.isEmpty()) {
    return notice + ' ' +
           DicomData::tr("A DICOM export of this volume says that it was compressed with loss.");
  }
  // A DICOM file that says so must name both, and the export does not make them up.
  const QString unsaid = lossy.ratio.isEmpty() && lossy.method.isEmpty()
                             ? DicomData::tr("how or how much")
                         : lossy.ratio.isEmpty() ? DicomData::tr("how much")
                                                 : DicomData::tr("how");
  return notice + ' ' +
         DicomData::tr(
             "The series does not say %1 its images were compressed, and a DICOM file that "
             "says they lost detail must say both: the volume cannot be exported as DICOM.")
             .arg(unsaid);
}

void noteLossyCompression(const std::optional<LossyCompression>& lossy, DicomReference& reference) {
  if (!lossy || lossy->possible) return;
  reference[kLossyImageCompression] = "01";
  for (const auto& [tag, value] : {std::pair{kLossyImageCompressionRatio, lossy->ratio},
                                   {kLossyImageCompressionMethod, lossy->method}}) {
    if (value.isEmpty()) {
      reference.erase(tag);
    } else {
      reference[tag] = value;
    }
  }
}

// Each file is read alone, and the search leaves nothing out: a file that breaks off would
// otherwise leave a gap, or take the first or last slice away, without a word.
std::optional<QString> damagedFilesNotice(std::span<const DicomFile> files) {
  QStringList names;
  for (const DicomFile& file : files) {
    if (file.damagedHeader) names << QFileInfo(QString::fromStdString(file.path)).fileName();
  }
  if (names.isEmpty()) return std::nullopt;
  const QString count =
      names.size() == 1 ? DicomData::tr(
                              "1 file of this series is damaged within its header and could not be "
                              "read: the volume is built without it.")
                        : DicomData::tr(
                              "%1 files of this series are damaged within their headers and could "
                              "not be read: the volume is built without them.")
                              .arg(names.size());
  return count + "\n" + listedNames(names);
}
