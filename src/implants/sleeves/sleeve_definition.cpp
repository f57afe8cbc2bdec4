/*
 * Parses a sleeve's JSON once and answers questions about it from the object that directly holds
 * "Sleeve". The getters look their key up anew in that object, so a change by setDouble or setJson
 * shows at once. They do not report a damaged text but fall back to defaults, which is why the
 * mesh functions ask problem() before they build.
 */
#include "implants/sleeves/sleeve_definition.h"

#include <QJsonDocument>
#include <cmath>
#include <sstream>

namespace {

// Of the numbers only 1 counts, so 2 is false here; the text "TRUE" is true.
bool isTrueValue(const QJsonValue& value) {
  if (value.isBool()) return value.toBool();
  if (value.toInt() == 1) return true;
  const QString text = value.toString();
  return text == "1" || text.toLower() == "true";
}

}  // namespace

CSleeveDefinition::CSleeveDefinition(const std::string& json) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  m_isObject = document.isObject();
  const QJsonObject outer = document.object();
  m_id = outer.value("id").toString();
  m_orderCode = outer.value("orderCode").toString();
  const QJsonObject inner = outer.value("SleeveDefinition").toObject();
  // The inner object wins only if it holds "Sleeve" itself; otherwise the top level is taken, and
  // problem() reports it when "Sleeve" is absent there too.
  m_root = inner.contains("Sleeve") ? inner : outer;
}

std::string CSleeveDefinition::problem() const {
  if (!m_isObject) return "the sleeve definition is no JSON object";
  if (!m_root.value("Sleeve").isObject()) return "the sleeve definition has no \"Sleeve\" object";
  // The builders make these parts one by one: a damaged entry of a catalogue must not keep them
  // at it for hours.
  constexpr double kMostParts = 100;
  for (const auto& [key, parts] :
       {std::pair{"numRimFacets", "rim facets"}, std::pair{"keyGuideCount", "key guides"}}) {
    const double count = number(key);
    // Negated so that NaN is refused as well. The limit also keeps both counts within int for the
    // casts in sleeveMeshFromJson.
    if (!(std::abs(count) <= kMostParts)) {
      return "the sleeve definition asks for " + QString::number(count, 'g', 16).toStdString() +
             " " + parts + ", of which at most " + std::to_string(int(kMostParts)) +
             " can be built";
    }
  }
  return {};
}

bool CSleeveDefinition::setDouble(const QString& key, double value) {
  bool isConstant = false;
  // For the key "L" the locking flag is "constantL".
  if (getBool("constant" + key, isConstant) && isConstant) return false;
  // sleeve() returns a copy, so the changed object has to be put back into m_root.
  QJsonObject sleeve = this->sleeve();
  const QJsonValue current = sleeve.value(key);
  if (!current.isUndefined() && current.toDouble() == value) return true;
  sleeve[key] = value;
  m_root["Sleeve"] = sleeve;
  return true;
}

// The id and order code stay those of the text given to the constructor.
void CSleeveDefinition::setJson(const QJsonObject& root) {
  m_root = root;
  m_isObject = true;
}

bool CSleeveDefinition::getDouble(const QString& key, double& out) const {
  const QJsonValue value = sleeveValue(key);
  if (value.isUndefined()) return false;
  out = value.toDouble();
  return true;
}

bool CSleeveDefinition::getBool(const QString& key, bool& out) const {
  const QJsonValue value = sleeveValue(key);
  if (value.isUndefined()) return false;
  out = isTrueValue(value);
  return true;
}

double CSleeveDefinition::number(const char* key, double otherwise) const {
  const QJsonValue value = sleeveValue(key);
  // Null counts as missing here, whereas getDouble reports it as present with 0.
  if (value.isUndefined() || value.isNull()) return otherwise;
  return value.toDouble();
}

bool CSleeveDefinition::flag(const char* key, bool otherwise) const {
  const QJsonValue value = sleeveValue(key);
  if (value.isBool()) return value.toBool();
  if (value.isDouble()) return value.toInt() != 0;
  return otherwise;
}

bool CSleeveDefinition::getOralBuccalDirection(ON_3dVector& direction) const {
  return readDirection(sleeveValue("oral_buccal").toString().toStdString(), direction);
}

bool readDirection(std::string text, ON_3dVector& direction) {
  std::ranges::replace(text, ',', ' ');
  // Reading under the classic locale fixes the point as decimal sign. Since commas became blanks,
  // "0,1.5,0" reads as 0, 1.5 and 0, and anything after the third number is ignored.
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  ON_3dVector read;
  if (!(stream >> read.x >> read.y >> read.z)) return false;
  direction = read;
  return true;
}
