#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <string>

#include "kernel/archive/point.h"

class CFlatMesh;

namespace iTorv {
class NurbsSurf;
}

/// The shape and options of a guide sleeve: the object "Sleeve" of a JSON text, either at its top
/// or inside "SleeveDefinition" beside the catalogue's "id" and "orderCode". Lengths are
/// millimetres, with the sleeve's axis along z and its lower end at "H" above the implant.
///
/// Missing keys read as the getters' defaults. A flag is a JSON boolean or a number, true when not
/// 0; every reader of a flag, the body builders included, goes by that one rule.
class CSleeveDefinition {
 public:
  explicit CSleeveDefinition(const std::string& json);

  /// Why no sleeve can be built from the text: it is no JSON object, or has no "Sleeve" object.
  /// Empty when it can.
  std::string problem() const;

  /// Stores the number under the key, creating "Sleeve" if need be. False, changing nothing, when
  /// the definition has "constant" and the key as a true flag.
  bool setDouble(const QString& key, double value);
  /// Replaces the whole text's object, which holds "Sleeve".
  void setJson(const QJsonObject& root);
  const QJsonObject& root() const { return m_root; }
  QJsonObject sleeve() const { return m_root.value("Sleeve").toObject(); }

  /// False, leaving `out` alone, when "Sleeve" lacks the key. Any other value than a number is 0.
  bool getDouble(const QString& key, double& out) const;
  /// Likewise; true for the boolean true, the number 1 and the texts "1" and "true" in any case.
  bool getBool(const QString& key, bool& out) const;
  /// A number of "Sleeve", or `otherwise` when it is missing.
  double number(const char* key, double otherwise = 0) const;
  /// A flag of "Sleeve", or `otherwise` when it is missing or neither boolean nor number.
  bool flag(const char* key, bool otherwise = false) const;

  bool hasRotationLock() const { return flag("hasRotationLock"); }
  double getHeightOfUCutout() const { return number("heightOfUCutout", 100000); }
  double getStepBoreOnBodyRadius() const { return number("stepBoreOnBodyRadius"); }
  double getStepBoreOnBodyHeight() const { return number("stepBoreOnBodyHeight"); }
  double getExtraLengthForFixationPin() const { return number("extraLengthForFixationPin"); }
  bool printSleeveHousing() const { return flag("printSleeveHousing", true); }
  bool canBeTrimmedFromBelow() const { return flag("canBeTrimmedFromBelow"); }
  /// Whether "oral_buccal" holds three numbers; only then is `direction` set.
  bool getOralBuccalDirection(ON_3dVector& direction) const;
  double getKeyRotationZ() const { return number("key_rotation_z"); }
  bool hasKeyLockWithImplant() const { return flag("key_lock_with_implant"); }
  bool isRimOnTop() const { return flag("rimOnTop"); }
  bool catchesSleeveBelow() const { return flag("catchSleeveBelow"); }
  std::string getId() const { return m_id.toStdString(); }
  std::string getOrderCode() const { return m_orderCode.toStdString(); }

  /// The cut body with that clearance; null, with the reason, when it cannot be built.
  std::unique_ptr<CFlatMesh> buildBodyMesh(double offset, std::string* failure = nullptr) const;
  /// The closed outline of the sleeve's support in the x-z half-plane, outer wall first: a closed
  /// curve of degree 1 that belongs to the caller. Null when `problem` is not empty.
  std::unique_ptr<iTorv::NurbsSurf> getSurface() const;

 private:
  QJsonValue sleeveValue(const QString& key) const { return sleeve().value(key); }

  QJsonObject m_root;
  bool m_isObject = false;
  QString m_id;
  QString m_orderCode;
};

/// Three numbers with blanks or commas between them. False, changing nothing, for fewer.
bool readDirection(std::string text, ON_3dVector& direction);
