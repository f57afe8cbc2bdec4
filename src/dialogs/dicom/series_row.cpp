/*
 * Turns one series into the texts of its table row. Patient, series, date and institution come
 * from the header of the first file, which stands for the whole series. Slices, spacing and size
 * come from trying to build a regular stack of the files; if that throws, they fall back to what
 * can be said of files without images, of a single image or of an uneven set. A series must hold
 * at least one file.
 */
#include "dialogs/dicom/series_row.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "volume/dicom/charset.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/slice_selection.h"

namespace {

// Gives the translations below their context, which has to match the one in the translation files.
struct Dlg_LoadDicomTable {
  Q_DECLARE_TR_FUNCTIONS(Dlg_LoadDicomTable)
};

constexpr DicomTag kSeriesDescription = 0x0008'103e;

/// Millimetres to a thousandth, without trailing zeros.
QString millimetres(double value) {
  // Rounding comes first, and the 'g' format then drops the zeros: 0.48828125 becomes 0.488, and
  // 1.0 becomes 1. Seven significant digits keep the thousandths up to 9999.999.
  return QString::number(std::round(value * 1000) / 1000, 'g', 7);
}

// A missing or empty date gives an empty text; only one that is present but unreadable gives the
// fault.
QString dateText(const std::optional<std::string>& text, const char* fault) {
  if (!text || text->empty()) return {};
  const QDate date = parseDicomDate(*text);
  return date.isValid() ? date.toString(Qt::TextDate) : QString(fault);
}

QString patientCell(const DicomDataSet& header) {
  QString cell = writtenPersonName(patientNameOf(header));
  // Without a birth date the cell ends after the name, so that no lone asterisk is shown.
  if (header.text(dicom::kPatientBirthDate).value_or("").empty()) return cell;
  return cell + " *" + dateText(header.text(dicom::kPatientBirthDate), "Birth date parse error");
}

QString seriesCell(const DicomDataSet& header) {
  const QString description = decodeDicomElement(header, kSeriesDescription).value_or("").trimmed();
  const QString number = QString::fromStdString(header.text(dicom::kSeriesNumber).value_or(""));
  if (number.isEmpty()) return description;
  if (description.isEmpty()) return Dlg_LoadDicomTable::tr("Series %1").arg(number);
  return Dlg_LoadDicomTable::tr("%1, series %2").arg(description, number);
}

QString times(const QStringList& parts) { return parts.join(QStringLiteral(" × ")); }

void describeStack(const DicomSeries& series, SeriesRow& row) {
  const DicomFile& first = series.files.front();
  const QString pixels = QStringLiteral("(%1)").arg(
      times({QString::number(first.columns()), QString::number(first.rows())}));
  const auto files = static_cast<qsizetype>(series.files.size());
  try {
    // Throws DicomError when the files make no regular stack. No field of the row has been written
    // by then, so the handler starts from empty ones.
    const SliceStack stack = selectSlices(series.files, true);
    // A missing slice holds a place in the stack, and no file.
    const auto slices = static_cast<qsizetype>(stack.slices.size());
    const auto read = static_cast<qsizetype>(std::ranges::count_if(
        stack.slices, [](const DicomImageLocation& slice) { return slice.file != nullptr; }));
    // A file may hold many frames: the files left out are counted as files.
    std::set<const DicomFile*> used;
    for (const DicomImageLocation& slice : stack.slices) {
      if (slice.file) used.insert(slice.file);
    }
    const auto& [across, down, between] = stack.spacing;
    // Left-out files take precedence over gaps: with 120 files of which 118 are used, the cell
    // reads "118 of 120 files" even if slices are missing as well.
    if (std::ssize(used) != files) {
      row.slices = Dlg_LoadDicomTable::tr("%1 of %2 files").arg(std::ssize(used)).arg(files);
    } else if (slices > read) {
      // Here every file is used, but some places are empty: 100 places with 98 read give "98, 2
      // missing".
      row.slices = Dlg_LoadDicomTable::tr("%1, %2 missing").arg(read).arg(slices - read);
    } else {
      row.slices = QString::number(slices);
    }
    row.spacing = times({millimetres(across), millimetres(down), millimetres(between)}) +
                  QStringLiteral(" mm");
    // The stack must start with a slice that has a file, because its columns and rows give the
    // extent.
    const DicomFile& file = *stack.slices.front().file;
    // Missing slices count towards the height. 512 columns and rows at 0.5 mm with 100 places 1 mm
    // apart give "256 × 256 × 100 mm (512 × 512)".
    row.size = times({millimetres(file.columns() * across), millimetres(file.rows() * down),
                      millimetres(static_cast<double>(slices) * between)}) +
               QStringLiteral(" mm ") + pixels;
  } catch (const DicomError& error) {
    row.slices = files == 1 ? Dlg_LoadDicomTable::tr("1 file")
                            : Dlg_LoadDicomTable::tr("%1 files").arg(files);
    row.spacingNote = error.reason();
    const auto image =
        std::ranges::find_if(series.files, [](const DicomFile& file) { return file.frames() > 0; });
    // Frames are summed over all files, so one image among several reports still counts as a
    // single image, while one file of many frames does not.
    const int frames =
        std::accumulate(series.files.begin(), series.files.end(), 0,
                        [](int sum, const DicomFile& file) { return sum + file.frames(); });
    if (image == series.files.end()) {
      // Plans, structure sets and reports: there is nothing to measure.
      row.spacing = Dlg_LoadDicomTable::tr("no image");
    } else if (frames == 1) {
      // One slice lies at no distance from another: only its pixels have a spacing.
      row.size = QStringLiteral("(%1)").arg(
          times({QString::number(image->columns()), QString::number(image->rows())}));
      // If the image states no pixel spacing, the spacing cell stays empty and the size shows the
      // pixels alone.
      if (const auto inPlane = readPixelSpacing(*image, 0)) {
        const auto& [across, down] = *inPlane;
        row.spacing = times({millimetres(across), millimetres(down)}) + QStringLiteral(" mm");
        row.size =
            times({millimetres(image->columns() * across), millimetres(image->rows() * down)}) +
            QStringLiteral(" mm ") + row.size;
      }
    } else {
      row.spacing = Dlg_LoadDicomTable::tr("uneven");
      row.size = pixels;
    }
  }
}

}  // namespace

// The representations are separated by "=". If the first is empty, the second is used.
QString writtenPersonName(const QString& dicomName) {
  QString name = dicomName.section('=', 0, 0).trimmed();
  if (name.isEmpty()) name = dicomName.section('=', 1, 1).trimmed();
  if (!name.contains('^')) return name;
  const QStringList parts = name.split('^');
  // value() gives an empty string beyond the end, so names with fewer than five parts need no
  // check: "Müller^Jörg" becomes "Jörg Müller".
  const auto part = [&parts](int index) { return parts.value(index).trimmed(); };
  // Prefix, given name, middle name, family name, suffix.
  QStringList written;
  for (const QString& piece : {part(3), part(1), part(2), part(0), part(4)}) {
    if (!piece.isEmpty()) written << piece;
  }
  return written.join(' ');
}

SeriesRow describeSeries(const DicomSeries& series) {
  const DicomDataSet& header = series.files.front().header;
  SeriesRow row;
  row.patient = patientCell(header);
  row.series = seriesCell(header);
  row.studyDate = dateText(header.text(dicom::kStudyDate), "studydate parse error");
  row.institution = decodeDicomElement(header, dicom::kInstitutionName).value_or("");
  describeStack(series, row);
  return row;
}
