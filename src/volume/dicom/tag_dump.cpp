/*
 * Writes a header's elements as lines of text and finds a value in such a text again. The reader
 * rebuilds the start of a line from the tag, so the form of the key and the " = " after the name
 * must stay the same in both functions.
 */
#include "volume/dicom/tag_dump.h"

#include <gdcmDicts.h>
#include <gdcmGlobal.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace dicom;

bool identifiesPatient(DicomTag tag) {
  return tag == kPatientName || tag == kPatientId || tag == kPatientBirthDate || tag == kPatientSex;
}

std::optional<std::string> printableValue(const DicomDataSet& header, DicomTag tag, gdcm::VR vr) {
  if (vr == gdcm::VR::US) return std::to_string(header.unsignedShort(tag, 0));
  const std::string text = *header.text(tag);
  // An entry without a VR is judged by its characters: one outside printable ASCII drops the
  // element, while an empty text passes.
  const bool isText = vr == gdcm::VR::INVALID
                          ? std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; })
                          : (vr & gdcm::VR::VRASCII) != 0;
  // The dump is kept as a text that ends at its first zero byte.
  return isText ? std::optional<std::string>(text.c_str()) : std::nullopt;
}

// 16 bits with representation 1 give "short"; a header with neither element gives
// "unsigned_short".
std::string componentType(const DicomDataSet& header) {
  const int bits = header.unsignedShort(kBitsAllocated, 16);
  const std::string width = bits <= 8 ? "char" : bits <= 16 ? "short" : "int";
  return header.unsignedShort(kPixelRepresentation, 0) == 1 ? width : "unsigned_" + width;
}

}  // namespace

std::string dumpDicomTags(const DicomFile& file, bool anonymise) {
  const gdcm::Dict& dictionary = gdcm::Global::GetInstance().GetDicts().GetPublicDict();
  std::string dump;
  for (const auto& [tag, element] : file.header.elements) {
    if (anonymise && identifiesPatient(tag)) continue;
    const gdcm::DictEntry& entry = dictionary.GetDictEntry(gdcm::Tag(tag));
    if (const auto value = printableValue(file.header, tag, entry.GetVR())) {
      dump += '(' + gdcm::Tag(tag).PrintAsPipeSeparatedString() + ") " +
              (*entry.GetName() ? entry.GetName() : "Unknown") + " = " + *value + '\n';
    }
  }
  const bool isGrey = file.header.unsignedShort(kSamplesPerPixel, 1) == 1;
  return dump + "PixelType: " + (isGrey ? "scalar" : "rgb") +
         "\nComponent Type: " + componentType(file.header) + '\n';
}

std::optional<std::string_view> tagDumpValue(std::string_view dump, DicomTag tag) {
  char key[13];
  // Tag 0x00080060 gives "(0008|0060) ", 12 characters and the closing zero.
  std::snprintf(key, sizeof key, "(%04x|%04x) ", tag >> 16, tag & 0xffff);
  for (std::size_t at = dump.find(key); at != std::string_view::npos; at = dump.find(key, at + 1)) {
    // A key inside another element's value does not count, only one that starts a line.
    if (at != 0 && dump[at - 1] != '\n') continue;
    std::string_view line = dump.substr(at, dump.find('\n', at) - at);
    // The first " = " ends the name, so a value may itself hold one.
    const std::size_t value = line.find(" = ");
    if (value == std::string_view::npos) return std::nullopt;
    return line.substr(value + 3);
  }
  return std::nullopt;
}
