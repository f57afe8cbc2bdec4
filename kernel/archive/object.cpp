/*
 * Gives archive objects their run-time classes, copying and attached user data. Each ON_ClassId
 * enters itself by uuid in a registry, where Find looks it up, and its chain of bases answers
 * questions of kinship. An object owns its user data, at most one item per uuid, and user strings
 * are kept in one such item. Copying an object duplicates the items that allow it.
 */
#include "kernel/archive/object.h"

#include <limits>
#include <map>

#include "kernel/archive/user_string_list.h"

namespace {

// Filled before `main` and only read afterwards.
std::map<ON_UUID, const ON_ClassId*>& registry() {
  // A static inside the function is built at its first use, so class ids in other source files can
  // register in whatever order they are initialised.
  static std::map<ON_UUID, const ON_ClassId*> classes;
  return classes;
}

ON_UserStringList* userStringsOf(const ON_Object& object) {
  return ON_UserStringList::Cast(object.GetUserData(ON_UserStringList::classId.Uuid()));
}

}  // namespace

// The three bases are never stored by themselves, so they need no uuid.
const ON_ClassId ON_Object::classId(std::type_identity<ON_Object>(), "ON_Object", nullptr, "");
ON_OBJECT_IMPLEMENT(ON_UserData, ON_Object, "");
ON_OBJECT_IMPLEMENT(ON_Geometry, ON_Object, "");

ON_ClassId::ON_ClassId(const char* name, const ON_ClassId* base, const char* uuid)
    : m_name(name), m_base(base), m_uuid(ON_UuidFromString(uuid)) {
  // A class with a nil uuid cannot be found later. For a uuid that is already registered, emplace
  // keeps the earlier class. The registry holds plain pointers, so a class id must live as long as
  // it is looked up.
  if (!m_uuid.isNil()) registry().emplace(m_uuid, this);
}

const ON_ClassId* ON_ClassId::Find(const ON_UUID& uuid) {
  const auto found = registry().find(uuid);
  return found == registry().end() ? nullptr : found->second;
}

bool ON_ClassId::IsDerivedFrom(const ON_ClassId& base) const {
  // A class counts as derived from itself; otherwise the search climbs base by base until there is
  // none.
  return this == &base || (m_base && m_base->IsDerivedFrom(base));
}

bool ON_ClassId::Copy(const ON_Object* source, ON_Object* target) const {
  // Both objects must be of this class or one derived from it before m_assign may treat them as
  // such. Copying an object onto itself succeeds without any work.
  if (!m_assign || !source || !target || !source->IsKindOf(*this) || !target->IsKindOf(*this)) {
    return false;
  }
  if (source != target) m_assign(*source, *target);
  return true;
}

ON_Object::ON_Object() = default;
ON_Object::ON_Object(ON_Object&&) noexcept = default;
ON_Object& ON_Object::operator=(ON_Object&&) noexcept = default;
ON_Object::~ON_Object() = default;

// Goes through the assignment, so that both ways of copying treat user data alike.
ON_Object::ON_Object(const ON_Object& source) { ON_Object::operator=(source); }

ON_Object& ON_Object::operator=(const ON_Object& source) {
  if (this == &source) return *this;
  m_userData.clear();
  for (const auto& data : source.m_userData) {
    // A copy count of 0 marks data that stays behind with its source. If Duplicate yields null,
    // AttachUserData ignores it.
    if (data->m_userdata_copycount != 0) AttachUserData(data->Duplicate());
  }
  return *this;
}

std::unique_ptr<ON_Object> ON_Object::DuplicateObject() const {
  // The class is that of the actual object, not the static type. Should Create yield null, Copy
  // refuses it and the result is null.
  auto copy = ClassId().Create();
  return ClassId().Copy(this, copy.get()) ? std::move(copy) : nullptr;
}

bool ON_Object::IsValid(ON_TextLog*) const { return true; }

void ON_Object::Dump(ON_TextLog& log) const {
  log.PrintLine(std::string("class name: ") + ClassId().ClassName());
  log.PrintLine("class uuid: " + ON_UuidToString(ClassId().Uuid()));
}

bool ON_Object::Write(ON_BinaryArchive&) const { return false; }
bool ON_Object::Read(ON_BinaryArchive&) { return false; }

bool ON_Object::SetUserString(std::u16string_view key, std::u16string_view value) {
  if (!userStringsOf(*this)) AttachUserData(std::make_unique<ON_UserStringList>());
  // Looked up again, because the list may have been attached just now. It can still be null if the
  // attachment was refused.
  ON_UserStringList* list = userStringsOf(*this);
  return list && list->Set(key, value);
}

bool ON_Object::GetUserString(std::u16string_view key, ON_wString& value) const {
  const ON_UserStringList* list = userStringsOf(*this);
  return list && list->Get(key, value);
}

std::span<const ON_UserString> ON_Object::UserStrings() const {
  const ON_UserStringList* list = userStringsOf(*this);
  return list ? list->Entries() : std::span<const ON_UserString>();
}

void ON_Object::RemoveUserStrings() { DetachUserData(ON_UserStringList::classId.Uuid()); }

ON_UserData* ON_Object::AttachUserData(std::unique_ptr<ON_UserData> data) {
  // Keeps uuids unique, which the lookups rely on as they stop at the first match. Refused data is
  // destroyed, since the function already owns it.
  if (!data || data->m_userdata_uuid.isNil() || GetUserData(data->m_userdata_uuid)) return nullptr;
  return m_userData.emplace_back(std::move(data)).get();
}

std::unique_ptr<ON_UserData> ON_Object::DetachUserData(const ON_UUID& id) {
  const auto found = std::ranges::find(m_userData, id, &ON_UserData::m_userdata_uuid);
  if (found == m_userData.end()) return nullptr;
  // The item is moved out before its slot is erased, so it survives and passes to the caller.
  auto data = std::move(*found);
  m_userData.erase(found);
  return data;
}

// The object keeps ownership: the pointer holds until the item is detached or the object is
// assigned to or destroyed.
ON_UserData* ON_Object::GetUserData(const ON_UUID& id) const {
  const auto found = std::ranges::find(m_userData, id, &ON_UserData::m_userdata_uuid);
  return found == m_userData.end() ? nullptr : found->get();
}

ON_UserData& ON_UserData::operator=(const ON_UserData& source) {
  if (this == &source) return *this;
  ON_Object::operator=(source);
  const auto count = source.m_userdata_copycount;
  // Counts how many copies lie behind the data: 1 becomes 2. Zero and negative values pass
  // unchanged, and the largest value stays put so as not to overflow.
  const bool counts = count > 0 && count < std::numeric_limits<std::int32_t>::max();
  m_userdata_copycount = counts ? count + 1 : count;
  m_userdata_xform = source.m_userdata_xform;
  return *this;
}

void ON_Geometry::Transform(const ON_Xform& xform) {
  // The new transform is multiplied on the left, so it acts after those already gathered.
  for (const auto& data : UserData()) data->m_userdata_xform = xform * data->m_userdata_xform;
}

// Returns false in all cases, so a check can log its reason and fail in one return statement; the
// log may be null.
bool ON_Invalid(ON_TextLog* log, std::string_view reason) {
  if (log) log->PrintLine(reason);
  return false;
}
