/*
 * Wraps one nlohmann JSON value, which each object owns alone, behind an interface that keeps the
 * library's full header out of its users' code. Text or a stream fills the value, getType tells
 * which getter fits, and the getters convert or throw. Objects and arrays come out as maps and
 * vectors of new wrappers, so changing one of those does not reach the value it came from.
 */
#include "support/services/json_value.h"

#include <nlohmann/json.hpp>

namespace zarn {

using nlohmann::json;

NlohmannJson::NlohmannJson() : m_value(std::make_unique<json>()) {}
NlohmannJson::NlohmannJson(const json& value) : m_value(std::make_unique<json>(value)) {}
// Defined here because the header only declares the JSON type, and unique_ptr needs the complete
// type to delete it.
NlohmannJson::~NlohmannJson() = default;

// Copies the whole tree. An `other` of another implementation makes the cast throw std::bad_cast
// before anything changes.
IJsonValue& NlohmannJson::assign(const IJsonValue& other) {
  *m_value = *dynamic_cast<const NlohmannJson&>(other).m_value;
  return *this;
}

bool NlohmannJson::equals(const IJsonValue& other) const {
  // The library compares numbers across kinds, so 1 equals 1.0 although getType tells them apart.
  return *m_value == *dynamic_cast<const NlohmannJson&>(other).m_value;
}

JsonType NlohmannJson::getType() const {
  if (m_value->is_boolean()) return JsonType::Boolean;
  // True for unsigned numbers too, so both come out as Integer and isUnsigned tells them apart.
  if (m_value->is_number_integer()) return JsonType::Integer;
  if (m_value->is_number_float()) return JsonType::Float;
  if (m_value->is_string()) return JsonType::String;
  if (m_value->is_array()) return JsonType::Array;
  if (m_value->is_object()) return JsonType::Object;
  return JsonType::Null;
}

bool NlohmannJson::isUnsigned() const { return m_value->is_number_unsigned(); }
bool NlohmannJson::getBool() const { return m_value->get<bool>(); }
// A number above the signed range wraps: 18446744073709551615 reads as -1. Ask isUnsigned first
// and use getUInt64 for such values.
std::int64_t NlohmannJson::getInt64() const { return m_value->get<std::int64_t>(); }
std::uint64_t NlohmannJson::getUInt64() const { return m_value->get<std::uint64_t>(); }
double NlohmannJson::getDouble() const { return m_value->get<double>(); }
std::string NlohmannJson::getString() const { return m_value->get<std::string>(); }

std::map<std::string, std::shared_ptr<IJsonValue>> NlohmannJson::getObject() const {
  std::map<std::string, std::shared_ptr<IJsonValue>> members;
  // get_ref throws unless the value is an object, whereas a plain loop over the value would also
  // run over an array or a single number.
  for (const auto& [key, member] : m_value->get_ref<const json::object_t&>()) {
    members.emplace(key, std::make_shared<NlohmannJson>(member));
  }
  return members;
}

std::vector<std::shared_ptr<IJsonValue>> NlohmannJson::getArray() const {
  std::vector<std::shared_ptr<IJsonValue>> elements;
  for (const auto& element : m_value->get_ref<const json::array_t&>()) {
    elements.push_back(std::make_shared<NlohmannJson>(element));
  }
  return elements;
}

std::istream& NlohmannJson::read(std::istream& in) { return in >> *m_value; }
// The text is parsed in full before the assignment, so bad text, or anything but blanks after the
// value, throws and leaves the old value in place.
void NlohmannJson::parse(const std::string& text) { *m_value = json::parse(text); }
std::string NlohmannJson::dump() const { return m_value->dump(); }
// The library sets the stream's width back to 0, so an indent holds for one value only.
std::ostream& NlohmannJson::write(std::ostream& out) const { return out << *m_value; }

}  // namespace zarn
