#pragma once

#include <QString>

#include "volume/dicom/series_search.h"

/// What the series list shows of one series, so that two of one patient can be told apart.
struct SeriesRow {
  QString patient;
  /// The scanner's description and the series' number.
  QString series;
  QString slices;
  /// Between columns, rows and slices; of a single image between its columns and rows; "no image"
  /// for files without one, and "uneven" where the images make no regular stack.
  QString spacing;
  /// Why the files make no regular stack; empty when they do.
  QString spacingNote;
  /// The volume's extent and the slices' pixels.
  QString size;
  QString studyDate;
  QString institution;
};

SeriesRow describeSeries(const DicomSeries& series);

/// A DICOM person name as a person writes it: "Dr. Jörg Müller" for "Müller^Jörg^^Dr.". Of several
/// representations the first is taken; a name without carets stays as it is.
QString writtenPersonName(const QString& dicomName);
