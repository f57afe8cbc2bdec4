#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "kernel/archive/object.h"

/// The name and the placement of a case object. The name says what role the object plays; the
/// placement, `m_userdata_xform`, maps its own coordinates into the case.
class oxaUserData : public ON_UserData {
  ON_OBJECT_DECLARE(oxaUserData);

  explicit oxaUserData(std::string_view name = "oxaUnNamed");
  oxaUserData(const oxaUserData&) = delete;
  oxaUserData& operator=(const oxaUserData& source);

  static ON_UUID Id();

  ON_wString GetDescription() const override { return u"oxaUserData"; }
  bool Archive() const override { return true; }
  void Dump(ON_TextLog& log) const override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  ON_wString m_str;
  /// Counts the records of a run from 1.
  const int m_sn;
};

// All of these take a null object for one without a record. Narrow names are UTF-8.

oxaUserData* findOxaUserData(const ON_Object* object);
/// Null if the object has a record already.
oxaUserData* attachOxaUserData(ON_Object* object, std::string_view name);
/// Attaches a record of that name if there is none; an existing one keeps its name.
oxaUserData* getOxaUserData(ON_Object* object, std::string_view name = "oxaPolyData");

std::string getObjectUserDataName(const ON_Object* object);
QString getObjectUserDataNameW(const ON_Object* object);
/// Renames; an object without a record gets none.
void setObjectUserDataName(ON_Object* object, std::string_view name);

/// The number after the name's first or last "-", or else at its start: 0 if no digits stand there
/// and -1 if nothing does.
int getObjectUserDataNumber(const ON_Object* object);
int getObjectUserDataLastNumber(const ON_Object* object);

/// The identity for an object without a record.
ON_Xform getObjectUserDataXform(const ON_Object* object);
bool setObjectUserDataXform(ON_Object* object, const ON_Xform& placement);

/// The attribute "ReferenceNumber", or -1.
int getReferenceNumber(const ON_Object* object);
