/*
 * Finds a partner's order object on a case's current version, or makes one from the version's
 * enciphered text attribute and adds it to the document.
 */
#include "imports/partner/partner_case.h"

#include <sstream>

#include "casefile/document/document.h"
#include "imports/partner/prentix_data.h"
#include "support/texts/text_cipher.h"

oxaPrentixData* findPrentixData(const oxaDocument& model) {
  for (int index : model.findObjectIndicesByName(kPrentixRecordName, Scope::CurrentVersion)) {
    if (auto* data = oxaPrentixData::Cast(model.m_object_table[index].m_object.get())) return data;
  }
  return nullptr;
}

// The existing object is looked for first, so a second call returns it instead of adding another.
oxaPrentixData* rebuildPrentixData(oxaDocument& model) {
  if (oxaPrentixData* found = findPrentixData(model)) return found;
  std::string text = model.caseAttributeText(kPrentixRecordName).toStdString();
  if (!TextScrambler::decipherInPlace(text)) return nullptr;
  auto data = std::make_shared<oxaPrentixData>();
  std::istringstream in(text);
  if (!data->readJson(in) || !model.addObject(data, false, kPrentixRecordName)) return nullptr;
  return data.get();
}

bool hasPrentixData(const oxaDocument& model) { return holdsPartnerOrder(model); }
