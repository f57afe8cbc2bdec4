/*
 * Gives each new object an id, reads and writes the header block, and keeps the map from ids to
 * objects. An object is not registered by being made or read; that takes a call of `add`. It
 * leaves the process registry by itself, on destruction and before `read` replaces its id. The map
 * is reached under the mutex of its `CGeoRef`.
 */
#include "kernel/base/geo_object.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iomanip>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "kernel/base/log.h"

namespace {

// The counter is atomic, so objects made on several threads at once get different numbers.
std::string newId() {
  static std::atomic<std::uint64_t> next = 1;
  return "OID=" + std::to_string(next++);
}

// "Layer 7", "Layer: 7" or "Layer=7", in any of C's number bases.
std::optional<int> parseLayer(std::string line) {
  // With the separators blanked, the key and the number read as two words. Base 0 lets the prefix
  // decide: "Layer=0x10" gives 16, "Layer 010" gives 8.
  std::ranges::replace_if(
      line, [](char character) { return character == '=' || character == ':'; }, ' ');
  std::istringstream words(line);
  words.imbue(std::locale::classic());
  std::string keyword;
  int layer = 0;
  if (words >> keyword >> std::setbase(0) >> layer) return layer;
  return std::nullopt;
}

}  // namespace

CGeoObject::CGeoObject() : m_id(newId()) {}

// The default constructor draws the new id first; the assignment then copies the rest and leaves
// that id alone.
CGeoObject::CGeoObject(const CGeoObject& other) noexcept : CGeoObject() { *this = other; }

CGeoObject& CGeoObject::operator=(const CGeoObject& other) noexcept {
  progress = other.progress;
  m_name = other.m_name;
  m_layer = other.m_layer;
  return *this;
}

CGeoObject::~CGeoObject() { processRegistry().forget(*this); }

bool CGeoObject::read(std::istream& stream) {
  std::string word;
  if (!(stream >> std::setw(127) >> word) || !word.starts_with("Begin")) return false;
  // Must come before `m_id` changes: the entry is found by the present id, and would otherwise
  // stay behind under the old one.
  processRegistry().forget(*this);
  readNameString(stream, m_id);
  readNameString(stream, m_name);
  stream >> std::ws;
  // Lines of other keys are left to the writers that add them; a layer that is no number, or the
  // header of a further object, is damage.
  for (std::string line; std::getline(stream, line) && !line.starts_with("GeoObject End");) {
    if (line.starts_with("GeoObject")) return false;
    if (!line.starts_with("Layer")) continue;
    const std::optional<int> layer = parseLayer(line);
    if (!layer) return false;
    m_layer = *layer;
  }
  return true;
}

bool CGeoObject::write(std::ostream& stream) const {
  stream << "GeoObject Begin\n";
  writeNameString(stream, m_id);
  stream << '\n';
  writeNameString(stream, m_name);
  stream << "\nLayer " << std::to_string(m_layer) << "\nGeoObject End\n";
  return stream.good();
}

bool CGeoRef::add(CGeoObject* object) {
  const std::scoped_lock guard(m_mutex);
  return object && m_objects.emplace(object->id(), object).second;
}

CGeoObject* CGeoRef::lookup(std::string_view id) const {
  const std::scoped_lock guard(m_mutex);
  const auto found = m_objects.find(id);
  return found == m_objects.end() ? nullptr : found->second;
}

CGeoObject* CGeoRef::find(const CGeoObject* object) const {
  return object ? lookup(object->id()) : nullptr;
}

bool CGeoRef::remove(const CGeoObject* object) {
  if (!object) return false;
  if (object->id().empty()) {
    logfile::diagnostics() << "can not remove Object: empty ID\n";
    return false;
  }
  const std::scoped_lock guard(m_mutex);
  return m_objects.erase(object->id()) > 0;
}

// Comparing the pointer matters when two objects have read the same id: the one that `add` refused
// must not take the registered one out when it is destroyed.
void CGeoRef::forget(const CGeoObject& object) {
  const std::scoped_lock guard(m_mutex);
  const auto found = m_objects.find(object.id());
  if (found != m_objects.end() && found->second == &object) m_objects.erase(found);
}

CGeoRef& processRegistry() {
  // Never destroyed: static objects leave it after the end of main.
  static auto* const registry = new CGeoRef;
  return *registry;
}

bool readNameString(std::istream& stream, std::string& text) {
  text.clear();
  std::int64_t missing = 0;
  char marker = 0;
  if (!(stream >> missing >> marker) || marker != 'H' || missing < 0) return false;
  // The stated length is not trusted: the text grows only by what the stream really holds.
  std::array<char, 256> block;
  // Goes block by block, so a length of 600 is read as 256, 256 and 88 characters. `read` skips no
  // white space, hence blanks and line ends inside the text survive.
  while (missing > 0) {
    const auto wanted = std::min<std::int64_t>(missing, block.size());
    if (!stream.read(block.data(), wanted)) {
      text.clear();
      return false;
    }
    text.append(block.data(), wanted);
    missing -= wanted;
  }
  return true;
}

bool writeNameString(std::ostream& stream, std::string_view text) {
  // Width 0 cancels a setting left on the stream, which would pad the number. `to_string` keeps
  // the stream's locale from grouping digits, as in "1,000H". The length counts bytes.
  stream << std::setw(0) << std::to_string(text.size()) << 'H' << text;
  return stream.good();
}
