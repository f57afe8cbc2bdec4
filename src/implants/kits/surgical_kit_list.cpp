/*
 * Builds the choice of surgical kits for an implant and translates between a kit's number and its
 * caption. The constructor fills the list through `add`, which keeps numbers unique, and the
 * lookups then search it in order. The first entry therefore wins wherever two share a name.
 */
#include "implants/kits/surgical_kit_list.h"

#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "support/dental/surgical_kits.h"

using namespace oxaSurgicalKit;

QString surgicalKitCaption(const oxaImplant& implant, int kit) {
  return kit == steco_EV_Kit ? QString::fromStdString(implant.getKitSleeveDescription())
                             : getSurgicalKitName(ImplantEnvironment::current().kitNames(), kit);
}

SurgicalKitList::SurgicalKitList(const oxaImplant& implant) {
  for (int kit = NoKit; kit < lastEnumSurgicalKit; ++kit) {
    if (!implant.hasSleeveForKit(kit)) continue;
    const QString name = surgicalKitCaption(implant, kit);
    // A kit without a caption could not be told apart in the choice, so it is left out.
    if (!name.isEmpty()) add(kit, name);
  }
  // These come last, so a number already listed above keeps its caption.
  for (const auto& [kit, name] : implant.getSelectableKits()) add(kit, name);
}

void SurgicalKitList::add(int kit, const QString& name) {
  if (std::ranges::count(m_entries, kit, &Entry::first) == 0) m_entries.emplace_back(kit, name);
}

QStringList SurgicalKitList::names() const {
  QStringList all;
  for (const Entry& entry : m_entries) all << entry.second;
  return all;
}

QString SurgicalKitList::nameOf(int kit) const {
  const auto found = std::ranges::find(m_entries, kit, &Entry::first);
  return found == m_entries.end() ? QString() : found->second;
}

int SurgicalKitList::numberOf(const QString& name) const {
  // Both sides are simplified, so " Kit  A" finds "Kit A".
  const auto found = std::ranges::find(
      m_entries, name.simplified(), [](const Entry& entry) { return entry.second.simplified(); });
  return found == m_entries.end() ? NoKit : found->first;
}
