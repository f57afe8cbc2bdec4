#pragma once

// What the plan tests read of a written page, and the implants that they list.

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "export/report/fq_plan.h"
#include "export/report/surgical_plan.h"
#include "export/report/travex_plan.h"
#include "tests/support/test_files.h"

namespace test {

/// What xmllint finds wrong with the page as XML, which it claims to be; empty when it is
/// well-formed. The page's document type is not fetched.
inline std::string xmlFaults(const std::string& page) {
  const ScratchFolder folder;
  writeBytes(folder / "page.html", page);
  const CommandResult result =
      runCommand("xmllint --noout --nonet '" + (folder / "page.html").string() + "' 2>&1");
  return result.exitCode == 0 ? result.output : "xmllint: " + result.output;
}

/// The page without markup and with the blanks of the layout collapsed, as a reader sees it.
inline std::string readable(const std::string& page) {
  std::string text = std::regex_replace(page, std::regex("<!--[^>]*-->"), " ");
  text = std::regex_replace(text, std::regex("<[^>]*>"), " ");
  text = std::regex_replace(text, std::regex("&nbsp;|&#160;"), " ");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

/// Where `part` begins in `text`, each time.
inline std::vector<size_t> positionsOf(const std::string& text, const std::string& part) {
  std::vector<size_t> found;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    found.push_back(at);
  return found;
}

inline size_t count(const std::string& text, const std::string& part) {
  return positionsOf(text, part).size();
}

/// The catalogue implant that both plans' entries describe: the fields their types share.
struct SampleImplant {
  const char* series;
  const char* diameterText;
  const char* orderCode;
  double sleeveLength;
};

template <class Entry>
Entry sampleEntry(int ordinal, int position, int kit, const SampleImplant& implant) {
  Entry entry;
  entry.ordinal = ordinal;
  entry.position = position;
  entry.kit = kit;
  entry.manufacturer = "Sample";
  entry.series = implant.series;
  entry.lengthText = "10.0";
  entry.diameterText = implant.diameterText;
  entry.orderCode = implant.orderCode;
  entry.sleeveDistance = 1;
  entry.sleeveLength = implant.sleeveLength;
  return entry;
}

/// An implant of the sample catalogue as the surgical plan lists it, on the kit `kit`.
inline SurgicalPlanEntry plannedImplant(int ordinal, int position, int kit = 0) {
  auto entry = sampleEntry<SurgicalPlanEntry>(ordinal, position, kit,
                                              {"Straight", "4.0", "SMP-ST-40-100", 5});
  entry.plan.sleevePosition = "1";
  entry.plan.sleeveLength = "5";
  entry.plan.drillLength = "16";
  entry.plan.drillFormula = "10 + 1 + 5 = 16";
  entry.plan.kitName = "Sample kit";
  return entry;
}

/// A surgical plan of `entries` under the headings and the patient that the plan tests print.
inline SurgicalPlan surgicalPlanOf(std::vector<SurgicalPlanEntry> entries) {
  SurgicalPlan plan;
  plan.frame.heading = "SURGICAL PLAN";
  plan.frame.firstHeading = "Table of all implants";
  plan.frame.texts.title = "Surgical plan";
  plan.frame.texts.patient = "Doe";
  plan.frame.patientLine = "(4711) Doe";
  plan.entries = std::move(entries);
  return plan;
}

/// An implant of the sample catalogue as the partner edition's plan lists it, on the kit `kit`.
inline TravexPlanEntry travexImplant(int ordinal, int position, int kit = 20) {
  auto e =
      sampleEntry<TravexPlanEntry>(ordinal, position, kit, {"FENWA 4.1", "4.1", "SMP-41-100", 4.5});
  e.kitName = "Travex set for Fenwa implant procedure";
  e.kitCode = "TX-P101";
  e.sleeveName = "Travex sleeve dia.5.5 H 4mm";
  e.sleeveCode = "TX-H441";
  e.length = 10;
  e.sleeveDiameter = 4.2;
  return e;
}

/// An implant of a medium size at `position` as the partner's plans list it, on guide 7.
inline FqPlanEntry fqImplant(int position) {
  FqPlanEntry entry;
  entry.position = position;
  entry.length = 10;
  entry.guideNumber = 7;
  entry.guideDrillLength = 17;
  entry.size = fqSizeTexts("Medium (4.0)");
  return entry;
}

}  // namespace test
