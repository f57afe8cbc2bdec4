#pragma once

#include "volume/dicom/dicom_file.h"

/// One line "(0008|0060) Modality = CT" for each element that is a text or a 16-bit number, then
/// the pixel type. `anonymise` leaves out the patient's name, id, birth date and sex.
std::string dumpDicomTags(const DicomFile& file, bool anonymise);

/// The text of the element's line in such a dump; nothing when it has none.
std::optional<std::string_view> tagDumpValue(std::string_view dump, DicomTag tag);
