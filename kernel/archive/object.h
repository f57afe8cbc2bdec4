#pragma once

#include <concepts>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "kernel/archive/text.h"
#include "kernel/archive/uuid.h"
#include "kernel/archive/xform.h"

class ON_BinaryArchive;
class ON_Object;
class ON_UserData;

/// The identity of a persistent class. An archive stores its uuid with every object and creates the
/// registered class when it reads one.
class ON_ClassId {
 public:
  template <class Class>
  ON_ClassId(std::type_identity<Class>, const char* name, const ON_ClassId* base, const char* uuid)
      : ON_ClassId(name, base, uuid) {
    if constexpr (std::is_default_constructible_v<Class>) {
      m_create = []() -> std::unique_ptr<ON_Object> { return std::make_unique<Class>(); };
    }
    if constexpr (std::is_copy_assignable_v<Class>) {
      m_assign = [](const ON_Object& source, ON_Object& target) {
        static_cast<Class&>(target) = static_cast<const Class&>(source);
      };
    }
  }
  ON_ClassId(const ON_ClassId&) = delete;

  /// The class registered under `uuid`, or null.
  static const ON_ClassId* Find(const ON_UUID& uuid);

  const char* ClassName() const { return m_name; }
  const ON_UUID& Uuid() const { return m_uuid; }
  /// Follows the bases named at registration; a class counts as derived from itself.
  bool IsDerivedFrom(const ON_ClassId& base) const;
  /// A default-constructed object; null for an abstract class.
  std::unique_ptr<ON_Object> Create() const { return m_create ? m_create() : nullptr; }
  /// Assigns with the class's `operator=`. False, changing nothing, unless both are of this class.
  bool Copy(const ON_Object* source, ON_Object* target) const;

 private:
  ON_ClassId(const char* name, const ON_ClassId* base, const char* uuid);

  const char* m_name;
  const ON_ClassId* m_base;
  ON_UUID m_uuid;
  std::unique_ptr<ON_Object> (*m_create)() = nullptr;
  void (*m_assign)(const ON_Object&, ON_Object&) = nullptr;
};

/// Goes first in the body of a persistent class and leaves it in its public section. `Cast` gives
/// the object as that class, or null.
#define ON_OBJECT_DECLARE(Class)                                                        \
 public:                                                                                \
  static Class* Cast(ON_Object* object) {                                               \
    return object && object->IsKindOf(classId) ? static_cast<Class*>(object) : nullptr; \
  }                                                                                     \
  static const Class* Cast(const ON_Object* object) {                                   \
    return Cast(const_cast<ON_Object*>(object));                                        \
  }                                                                                     \
  std::unique_ptr<Class> Duplicate() const {                                            \
    return std::unique_ptr<Class>(static_cast<Class*>(DuplicateObject().release()));    \
  }                                                                                     \
  const ON_ClassId& ClassId() const override { return classId; }                        \
  static const ON_ClassId classId

/// Registers the class, in its source file and namespace. `Base` is what `Cast` and `IsKindOf` take
/// for its base class.
#define ON_OBJECT_IMPLEMENT(Class, Base, uuid) \
  const ON_ClassId Class::classId(std::type_identity<Class>(), #Class, &Base::classId, uuid)

namespace ON {

/// The hint that an object record gives about its content.
enum object_type : std::uint32_t {
  unknown_object_type = 0,
  pointset_object = 2,
  curve_object = 4,
  surface_object = 8,
  brep_object = 0x10,
  mesh_object = 0x20,
};

}  // namespace ON

struct ON_UserString {
  ON_wString m_key;
  ON_wString m_string_value;

  friend bool operator==(const ON_UserString&, const ON_UserString&) = default;
};

/// The base of everything that an archive stores. It owns its user data, which is copied and stored
/// with it.
class ON_Object {
 public:
  static const ON_ClassId classId;

  ON_Object();
  ON_Object(const ON_Object& source);
  ON_Object& operator=(const ON_Object& source);
  ON_Object(ON_Object&& source) noexcept;
  ON_Object& operator=(ON_Object&& source) noexcept;
  virtual ~ON_Object();

  virtual const ON_ClassId& ClassId() const { return classId; }
  bool IsKindOf(const ON_ClassId& id) const { return ClassId().IsDerivedFrom(id); }
  /// A default-constructed object of the same registered class, assigned from this one.
  std::unique_ptr<ON_Object> DuplicateObject() const;

  /// Says why not in `log`, if there is one.
  virtual bool IsValid(ON_TextLog* log = nullptr) const;
  virtual void Dump(ON_TextLog& log) const;
  virtual ON::object_type ObjectType() const { return ON::unknown_object_type; }
  /// The object's own identity; nil if its class has none.
  virtual ON_UUID ModelObjectId() const { return ON_nil_uuid; }

  /// The class's own fields; the archive adds the class id and the user data. Both fail by default.
  /// A `Read` that leaves fields unread on purpose must call `SkipRestOfChunk`.
  virtual bool Write(ON_BinaryArchive& archive) const;
  virtual bool Read(ON_BinaryArchive& archive);

  /// Keys are compared without regard to ASCII case, and an empty value removes the key. False for
  /// an empty key.
  bool SetUserString(std::u16string_view key, std::u16string_view value);
  /// False, leaving `value` alone, if the key is missing.
  bool GetUserString(std::u16string_view key, ON_wString& value) const;
  /// In the order of their first setting; valid until the next change.
  std::span<const ON_UserString> UserStrings() const;
  void RemoveUserStrings();

  /// Takes `data` over and returns it. Null if its id is nil or already attached.
  ON_UserData* AttachUserData(std::unique_ptr<ON_UserData> data);
  /// Null if nothing with that user-data id is attached.
  std::unique_ptr<ON_UserData> DetachUserData(const ON_UUID& id);
  ON_UserData* GetUserData(const ON_UUID& id) const;
  std::span<const std::unique_ptr<ON_UserData>> UserData() const { return m_userData; }

 private:
  std::vector<std::unique_ptr<ON_UserData>> m_userData;
};

/// A record that hangs on an object.
class ON_UserData : public ON_Object {
  ON_OBJECT_DECLARE(ON_UserData);

  ON_UserData(const ON_UUID& id, const ON_UUID& application)
      : m_userdata_uuid(id), m_application_uuid(application) {}
  ON_UserData(const ON_UserData&) = default;
  /// Takes the transform and the copy count, raised by one; both ids stay.
  ON_UserData& operator=(const ON_UserData& source);

  virtual ON_wString GetDescription() const = 0;
  /// Whether the record is stored with its owner.
  virtual bool Archive() const { return false; }

  /// The key under which its owner finds it.
  ON_UUID m_userdata_uuid;
  ON_UUID m_application_uuid;
  /// 0 keeps the record from being copied with its owner.
  std::int32_t m_userdata_copycount = 1;
  /// Every transformation of the owner is multiplied onto it from the left.
  ON_Xform m_userdata_xform = ON_Xform::Identity();
};

/// An object with a place in space.
class ON_Geometry : public ON_Object {
  ON_OBJECT_DECLARE(ON_Geometry);

  virtual int Dimension() const { return 3; }
  /// The box around the object; one that is not valid if it has none.
  virtual ON_BoundingBox GetBBox() const { return {}; }
  /// Passes the transformation on to the user data. A class that holds coordinates maps them too.
  virtual void Transform(const ON_Xform& xform);
};

/// Ends an `IsValid`: notes the reason in `log`, if there is one, and returns false.
bool ON_Invalid(ON_TextLog* log, std::string_view reason);
