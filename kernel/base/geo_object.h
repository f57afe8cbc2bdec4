#pragma once

#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "kernel/base/progress.h"

/// The base of all kernel geometry: an id by which text files refer to it, a name and a layer.
/// Objects may be made and destroyed on any thread.
class CGeoObject : public CProgressFeature {
 public:
  CGeoObject();
  /// A copy is another object: it gets an id of its own, and assignment keeps the target's.
  CGeoObject(const CGeoObject& other) noexcept;
  CGeoObject& operator=(const CGeoObject& other) noexcept;
  virtual ~CGeoObject();

  /// "OID=" and a number that no other object of this run was made with, or the id that was read.
  const std::string& id() const { return m_id; }
  const std::string& name() const { return m_name; }
  void setName(std::string_view name) { m_name = name; }
  int layer() const { return m_layer; }
  void setLayer(int layer) { m_layer = layer; }

  /// Reads the header block whose first word, "GeoObject", the caller has consumed. False unless
  /// "Begin" follows. Unknown lines are skipped.
  virtual bool read(std::istream& stream);
  /// Writes the header block, from "GeoObject Begin" to "GeoObject End".
  virtual bool write(std::ostream& stream) const;

 private:
  std::string m_id;
  std::string m_name;
  int m_layer = -1;
};

/// Finds objects by id, to resolve the references in a text. It owns none: take an object out
/// before it is destroyed. Safe from several threads.
class CGeoRef {
 public:
  /// False for null, and when the id is taken.
  bool add(CGeoObject* object);
  CGeoObject* lookup(std::string_view id) const;
  /// The registered object that has the id of `object`.
  CGeoObject* find(const CGeoObject* object) const;
  /// Takes out the registered object that has the id of `object`, if there is one.
  bool remove(const CGeoObject* object);

 private:
  friend class CGeoObject;
  /// Takes out this very object, not another of its id.
  void forget(const CGeoObject& object);

  mutable std::mutex m_mutex;
  std::map<std::string, CGeoObject*, std::less<>> m_objects;
};

/// The one registry that objects leave by themselves when they are destroyed or get another id.
CGeoRef& processRegistry();

/// Text with its length in front, as in "3Hjaw". On failure `text` is empty.
bool readNameString(std::istream& stream, std::string& text);
bool writeNameString(std::ostream& stream, std::string_view text);
