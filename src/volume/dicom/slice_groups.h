#pragma once

#include "volume/dicom/slice_selection.h"

/// Whether the rows, and the columns, of two slices run within a degree of one another.
bool haveOneOrientation(const DicomImageLocation& a, const DicomImageLocation& b);

/// The largest group of slices of one orientation; of equally large ones the last. A further scan
/// left out is noted in `notices`; `strays` gets the slices of groups too small to be a scan, other
/// than scouts.
std::vector<DicomImageLocation> groupSlicesByOrientation(
    const std::vector<DicomImageLocation>& slices, QStringList& notices,
    std::vector<DicomImageLocation>& strays);
/// The largest group of slices of one size; of equally large ones that whose size sorts first as
/// a text. As for the orientation, further scans are noted and small groups go to `strays`.
std::vector<DicomImageLocation> groupSlicesByMatrix(const std::vector<DicomImageLocation>& slices,
                                                    QStringList& notices,
                                                    std::vector<DicomImageLocation>& strays);
/// Where acquisitions of the series lie among one another, keeps the largest alone and notes it.
/// Acquisitions that lie side by side, and series without a number on every slice, stay whole.
void keepOneAcquisition(std::vector<DicomImageLocation>& slices, QStringList& notices);

/// Throws DicomError where the slices name more than one patient, by ID or by name, and names
/// them: a volume of two patients' slices is neither's scan.
void checkOnePatient(const std::vector<DicomImageLocation>& slices);
/// Where the slices lie in more than one frame of reference, keeps the largest group alone and
/// notes it: places in two frames cannot be compared, whether the scans lie among one another or
/// side by side. Slices that state none go with the others only where all stated frames are one.
void keepOneFrameOfReference(std::vector<DicomImageLocation>& slices, QStringList& notices);
