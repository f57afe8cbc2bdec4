/*
 * Fills four sets of hidden names from one JSON text, each from its own array.
 */
#include "catalogue/black_listed_items.h"

#include <QJsonArray>
#include <QJsonDocument>

bool CBlackListedItems::load(const std::string& json) {
  // Replaces the whole set, including names added by blockCompany, so those have to be added after
  // loading.
  m_companies = readJsonStringArray(json, "Companys");
  m_series = readJsonStringArray(json, "Series");
  m_orderCodes = readJsonStringArray(json, "OrderCodes");
  m_kits = readJsonStringArray(json, "Kits");
  // Tells only that a text was there; one that is not valid JSON also gives true, with four empty
  // sets.
  return !json.empty();
}

CBlackListedItems::Names CBlackListedItems::readJsonStringArray(const std::string& json,
                                                                const char* key) {
  const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(json))[key].toArray();
  Names names;
  for (const QJsonValue& name : array) names.insert(name.toString().toStdString());
  return names;
}
