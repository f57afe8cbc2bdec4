/*
 * Merges many JSON lists from the resources into one map from key to field to text. Each list is
 * read once and then passed through `loadLookupTable` once per value field. Entries with the same
 * key share one record, whichever list they come from, and a later value for the same field
 * replaces the earlier one.
 */
#include "catalogue/resource_catalogues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

#include "support/files/resources.h"

namespace {

struct List {
  const char* resource;
  const char* keyField;
  std::vector<const char*> valueFields;
  // A failed load of such a list does not make the overall result false.
  bool optional = false;
};

std::vector<List> lists() {
  std::vector<List> all = {
      {":/IMAGES/pif-description-list", "orderCode", {"Description"}},
      {":/IMAGES/ThommenAbutmentDescr", "orderCode", {"Description"}},
      {":/IMAGES/ThommenAbutmentzOffsets", "id", {"zAbutmentOffset"}},
      {":/IMAGES/ZimmerABSleeves", "orderCode", {"tubeName", "tubeDiam"}},
      {":/IMAGES/StraumannRegions", "orderCode", {"regions"}},
      {":/IMAGES/pif-abutment-list", "id", {"iplReg", "oca", "seq", "drill"}},
      {":/IMAGES/pif-addon-list", "id", {"desc", "seedPol", "degreeIncrement"}},
      {":/IMAGES/sweden_martina_implant_sleeve", "id", {"sleeveOrderCode"}, true},
      {":/IMAGES/pif-mu-addon-list", "id", {"desc", "seedPol", "degreeIncrement"}, true},
      {":/CAD/ScanBodySeatRules", "id", {"pattern"}, true},
  };
  // These lists share one shape, an id with a sleeve definition, and are all required.
  for (const char* sleeves :
       {":/CAD/BnBSleeveParams", ":/CAD/CTechSleeveParams", ":/CAD/FuturSleeveParams",
        ":/CAD/THOMMENSleeveParams", ":/CAD/VersahSleeveParams", ":/CAD/VortalSleeveParams",
        ":/CAD/StecoThommenSleeveParams", ":/CAD/UlmerHuelseSleeveParams",
        ":/CAD/Biomet3iSleeveParams", ":/CAD/OsstemOneGuideSleeveParams"}) {
    all.push_back({sleeves, "id", {"SleeveDefinition"}});
  }
  return all;
}

QString textOf(const QJsonValue& value) {
  // `toString` yields an empty text for anything but a string, so a number, boolean, null or array
  // is stored as empty.
  if (!value.isObject()) return value.toString();
  return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

bool ResourceCatalogues::loadResourceCatalogues() {
  bool complete = true;
  for (const List& list : lists()) {
    const QByteArray json = readResourceBytes(list.resource);
    for (const char* field : list.valueFields) {
      // The load stands left of `&&` so that optional lists are loaded too. An element
      // {"orderCode": "A1", "tubeName": "T", "tubeDiam": "5"} gets its two fields under "A1" in
      // two passes.
      if (!loadLookupTable(json, list.keyField, field) && !list.optional) complete = false;
    }
  }
  return complete;
}

bool ResourceCatalogues::loadLookupTable(const QByteArray& json, const QString& keyField,
                                         const QString& valueField) {
  // Empty or malformed bytes give a null document, whose array is empty: nothing is stored and the
  // result is false.
  const QJsonDocument document = QJsonDocument::fromJson(json);
  const QJsonArray elements = document.array();
  for (const QJsonValue& element : elements) {
    const QJsonValue key = element[keyField];
    const QJsonValue value = element[valueField];
    // Elements without a text key or without the field are skipped and do not affect the result.
    if (key.isString() && !value.isUndefined()) {
      m_entries[key.toString()][valueField] = textOf(value);
    }
  }
  return document.isArray();
}

QString ResourceCatalogues::getCatalogText(const QString& key, const QString& field) const {
  // Uses `find`, since `operator[]` would insert an empty entry and make `hasCatalog` true for it.
  const auto entry = m_entries.find(key);
  if (entry == m_entries.end()) return {};
  const auto text = entry->second.find(field);
  return text == entry->second.end() ? QString() : text->second;
}
