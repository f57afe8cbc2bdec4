#pragma once

#include <QJsonObject>
#include <string>

struct ON_3dVector;

/// The shape and options of a guide sleeve: the object "Sleeve" of a JSON text, either at its top
/// or inside "SleeveDefinition".
// TODO(CSleeveDefinition): the sizes, the other options and the bodies.
class CSleeveDefinition {
 public:
  explicit CSleeveDefinition(const std::string& json);

  bool hasRotationLock() const { return getFlag("hasRotationLock", false); }
  bool getOralBuccalDirection(ON_3dVector& direction) const;

 private:
  bool getFlag(const char* key, bool otherwise) const;

  QJsonObject m_sleeve;
};

/// Three numbers with blanks or commas between them. False, changing nothing, for fewer.
bool readDirection(std::string text, ON_3dVector& direction);
