#include "implants/sleeves/sleeve_definition.h"

#include <QJsonDocument>
#include <sstream>

#include "kernel/archive/point.h"

CSleeveDefinition::CSleeveDefinition(const std::string& json) {
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  const QJsonObject inner = root["SleeveDefinition"].toObject();
  m_sleeve = (inner.contains("Sleeve") ? inner : root)["Sleeve"].toObject();
}

bool CSleeveDefinition::getFlag(const char* key, bool otherwise) const {
  const QJsonValue value = m_sleeve[key];
  return value.isDouble() ? value.toInt() != 0 : value.toBool(otherwise);
}

bool CSleeveDefinition::getOralBuccalDirection(ON_3dVector& direction) const {
  return readDirection(m_sleeve["oral_buccal"].toString().toStdString(), direction);
}

bool readDirection(std::string text, ON_3dVector& direction) {
  std::ranges::replace(text, ',', ' ');
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  ON_3dVector read;
  if (!(stream >> read.x >> read.y >> read.z)) return false;
  direction = read;
  return true;
}
