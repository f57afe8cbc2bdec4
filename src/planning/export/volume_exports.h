#pragma once

class CTarveluneDoc;

/// The first volume as DICOM, in "dicom" below a folder named for the case in the one the user
/// chooses, with the current jaw's wax-up, model scan and template surface as "stl/waxup.stl",
/// "stl/model.stl" and "stl/stent.stl", each where it is shown. The user names the patient that
/// the DICOM file states. False, with nothing written, when either question is cancelled; false,
/// with the reason told, when a file could not be written.
bool exportVolumeAsDicom(CTarveluneDoc& doc);

/// The first volume in the case's volume format for the mobile viewer, where the user chooses: cut
/// to the jaw and thinned out where it is larger than 200 MiB, else whole, with the volume's name,
/// grey ranges and attributes. False when cancelled, or with the reason told.
bool exportForPhone(CTarveluneDoc& doc);
