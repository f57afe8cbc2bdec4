#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string_view>

#include "volume/dicom/data_set.h"

/// The elements of a series that a series derived from it repeats, so that an archive files the
/// two together and a viewer overlays them: the patient, the study and the frame of reference;
/// its modality, which tells what its grey values are; and whether, how and how much its images
/// were compressed with loss, which no later step undoes. Each is a text in UTF-8; an element
/// that the header lacks is left out.
using DicomReference = std::map<DicomTag, QString>;

/// How a sentence names an image of this modality whose grey values are no densities, as "a
/// magnetic resonance image" for MR. Nothing for a CT, and for a modality that says nothing of
/// its values.
std::optional<QString> imageOfNoDensities(const QString& modality);

/// From the header of one of the series' files, decoded in its character set.
DicomReference referenceOf(const DicomDataSet& header);

/// The loss of an image made of the images of both, as a difference of two scans is: only the
/// three elements of the loss. Lossy "01" where either was compressed with loss, with the ratios
/// and the methods of both as successive steps, one source's steps once where both are alike; a
/// ratio or a method that a lossy source leaves unsaid is unsaid of the whole. "00" where neither
/// lost but one says so, and nothing where neither says.
DicomReference combinedLoss(const DicomReference& a, const DicomReference& b);

/// One line an element: its tag as eight hexadecimal digits, a tab and its text.
std::string referenceText(const DicomReference& reference);
/// Lines that are not of that form are passed over.
DicomReference parseReferenceText(std::string_view text);

/// What a header dump (`dumpDicomTags`) holds of them: the identifiers and dates, which are plain
/// ASCII, but nothing that names the patient.
DicomReference referenceFromTagDump(std::string_view dump);
