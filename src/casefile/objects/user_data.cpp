/*
 * Keeps a name and a placement with an object, in a user data record that is found by one fixed
 * id. The free functions look the record up through findOxaUserData, so a null object and one
 * without a record take the same path; getOxaUserData and the placement's setter attach a record
 * where none exists. The reference number is apart from this: it comes from the object's
 * attributes.
 */
#include "casefile/objects/user_data.h"

#include <atomic>

#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/binary_archive.h"

ON_OBJECT_IMPLEMENT(oxaUserData, ON_UserData, "404F9FA4-B5AF-4A94-A96A-320ADAB857B0");

namespace {

// Atomic, so that records made on several threads at once still get different numbers.
std::atomic<int> recordCount = 0;

ON_wString widen(std::string_view utf8) {
  return toWide(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

// Without a dash the index is -1, so mid(0) takes the whole name. "Tooth-12-3" gives 12 after the
// first dash and 3 after the last, "Tooth" gives 0 and "Tooth-" gives -1.
int numberAfter(const QString& name, int dash) {
  const QString rest = name.mid(dash + 1);
  int number = -1;
  if (!rest.isEmpty()) readNumber(rest, number);
  return number;
}

}  // namespace

// Every record has the application's id, copies included: a record without one counts as not to be
// saved.
oxaUserData::oxaUserData(std::string_view name)
    : ON_UserData(Id(), ON_UuidFromString("3305EEDF-6CE5-42E4-857F-56634D224350")),
      m_str(widen(name)),
      m_sn(++recordCount) {}

// Written out because the const m_sn rules out a defaulted assignment; the target keeps its own
// number.
oxaUserData& oxaUserData::operator=(const oxaUserData& source) {
  ON_UserData::operator=(source);
  m_str = source.m_str;
  return *this;
}

ON_UUID oxaUserData::Id() {
  static const ON_UUID id = ON_UuidFromString("EE79AF57-7969-4ADA-BE60-8237D14F5D12");
  return id;
}

void oxaUserData::Dump(ON_TextLog& log) const {
  ON_UserData::Dump(log);
  log.PushIndent();
  log.PrintLine("m_str: " + toQString(m_str).toStdString());
  log.PrintLine("m_sn: " + std::to_string(m_sn));
  log.PopIndent();
}

// Read must take the same fields in the same order. m_sn is not stored: a record that is read
// keeps the number from its construction.
bool oxaUserData::Write(ON_BinaryArchive& archive) const {
  return archive.WriteFields(m_userdata_xform, m_str);
}

bool oxaUserData::Read(ON_BinaryArchive& archive) {
  return archive.ReadFields(m_userdata_xform, m_str);
}

oxaUserData* findOxaUserData(const ON_Object* object) {
  return object ? oxaUserData::Cast(object->GetUserData(oxaUserData::Id())) : nullptr;
}

oxaUserData* attachOxaUserData(ON_Object* object, std::string_view name) {
  if (!object) return nullptr;
  return oxaUserData::Cast(object->AttachUserData(std::make_unique<oxaUserData>(name)));
}

oxaUserData* getOxaUserData(ON_Object* object, std::string_view name) {
  oxaUserData* record = findOxaUserData(object);
  return record ? record : attachOxaUserData(object, name);
}

std::string getObjectUserDataName(const ON_Object* object) {
  return getObjectUserDataNameW(object).toStdString();
}

QString getObjectUserDataNameW(const ON_Object* object) {
  const oxaUserData* record = findOxaUserData(object);
  return record ? toQString(record->m_str) : QString();
}

// Changes the name alone; the placement stays as it was.
void setObjectUserDataName(ON_Object* object, std::string_view name) {
  if (oxaUserData* record = findOxaUserData(object)) record->m_str = widen(name);
}

int getObjectUserDataNumber(const ON_Object* object) {
  const QString name = getObjectUserDataNameW(object);
  return numberAfter(name, name.indexOf('-'));
}

int getObjectUserDataLastNumber(const ON_Object* object) {
  const QString name = getObjectUserDataNameW(object);
  return numberAfter(name, name.lastIndexOf('-'));
}

ON_Xform getObjectUserDataXform(const ON_Object* object) {
  const oxaUserData* record = findOxaUserData(object);
  return record ? record->m_userdata_xform : ON_Xform::Identity();
}

// Unlike the getter, this attaches a missing record, under the default name "oxaPolyData". False
// means that the object has no record even then, as with a null object.
bool setObjectUserDataXform(ON_Object* object, const ON_Xform& placement) {
  oxaUserData* record = getOxaUserData(object);
  if (record) record->m_userdata_xform = placement;
  return record != nullptr;
}

int getReferenceNumber(const ON_Object* object) {
  return intAttributeOr(object, "ReferenceNumber", -1);
}
