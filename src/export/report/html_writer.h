#pragma once

// A streaming XHTML writer: a tag object opens its element when it is constructed and closes it
// when it is destroyed, so the nesting of a page follows the scopes of the code that writes it.
// Names, attribute texts and contents are written as the caller passes them; anything that comes
// from a case or the catalogue must go through `escapeHtml` (or `AStreamOutput::writeEscaped`)
// first, since the writer itself cannot tell markup from data.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

/// The text with &, <, >, " and ' replaced by their character references, safe both as element
/// content and inside a quoted attribute value.
std::string escapeHtml(std::string_view text);

class ABase {
 public:
  virtual ~ABase() = default;
};

class AStreamOutput : public ABase {
 public:
  bool enabled = false;
  std::ostream* out = nullptr;  // not owned

  /// The text, or "(null)" for a null text.
  AStreamOutput& writeText(const char* text);
  /// The text with its markup characters escaped; nothing for a null text.
  AStreamOutput& writeEscaped(std::string_view text);
  /// The text between double quotes, or "(null)" without quotes.
  void writeQuoted(const char* text);
  /// A newline and a flush.
  void writeLineEnd();

 protected:
  bool on() const { return enabled && out; }
};

class AHTML : public AStreamOutput {
 public:
  void writeComment(const char* first, const char* second = nullptr, const char* third = nullptr);
  void writeMeta(const char* name, const char* content);
  void writeTitle(const char* title);
  void writeStartTag(const char* tagText, const char* extra);
  void writeStartTag(const char* tagText, const class ABaseElement& pairs);
  void writeEndTag(const char* name);
  void writeEmptyTag(const char* name, const char* attributes);
  void writeNbsp(int count);
};

class ABaseElement : public virtual ABase {
 public:
  virtual void write(AStreamOutput* output) const = 0;
};

class ADataItem : public virtual ABase {
 public:
  std::unique_ptr<ADataItem> next;
};

class AList : public virtual ABase {
 public:
  ~AList() override;
  void append(std::unique_ptr<ADataItem> item);
  ADataItem* last() const;
  /// Keeps the first `count` items; 0 or less empties the list.
  void truncate(int count);

  std::unique_ptr<ADataItem> first;
};

/// A key and a value. Bit 0 of `flags` quotes the value when it is written, bit 1 percent-encodes
/// it.
class APairItem : public virtual ABaseElement, public virtual ADataItem {
 public:
  static constexpr std::uint32_t kQuote = 1;
  static constexpr std::uint32_t kEncode = 2;

  /// False, and both texts cleared, without a key.
  bool set(const char* key, const char* value);
  /// A null value changes nothing.
  void setValue(const char* value);
  void write(AStreamOutput* output) const override;

  std::uint32_t flags = kQuote;
  std::optional<std::string> key;
  std::optional<std::string> value;
};

class APairList : public virtual AList, public virtual ABaseElement {
 public:
  /// The pair that now holds the value, or null when nothing was added or changed: without a key,
  /// or when the first pair of that key already holds this value. Replace mode changes that
  /// pair's value in place; otherwise the pair is appended.
  APairItem* addPair(const char* key, const char* value, bool replace);
  /// Each pair's quote and encode bits are inverted for the write when the flag is on, cleared when
  /// it is off; a bit that was set stays cleared afterwards.
  void writePairs(AStreamOutput* output, const char* separator, bool quote, bool encode) const;
  void write(AStreamOutput* output) const override;
};

/// The attribute list of the tag classes: values are written as given, without added quotes.
class AElementPairList : public APairList {
 public:
  AElementPairList() = default;
  /// Copies of the pairs of `source` in their order; empty for a null source.
  explicit AElementPairList(const APairList* source);
  void write(AStreamOutput* output) const override;
};

class AConverto : public virtual ABase {
 public:
  /// Every byte that is not an ASCII letter or digit as "%" and two upper-case hex digits. Null for
  /// no text or a length of 0; a negative length means the whole zero-terminated text.
  static std::optional<std::string> percentEncode(const char* text, int length);
};

/// The first `length` bytes, or the whole zero-terminated text for a length of 0 or less.
std::optional<std::string> dupString(const char* text, int length);

/// The page being written. Tag objects write to `current` and move its counters.
struct HDocument {
  std::int32_t depth = 0;         // tag objects alive
  std::int32_t elementCount = 0;  // tag objects created, the number of the latest
  AHTML html;

  static HDocument* current;
};

/// Makes a document current for its lifetime and restores the one before.
class HDocumentScope {
 public:
  explicit HDocumentScope(std::ostream& out);
  ~HDocumentScope();
  HDocumentScope(const HDocumentScope&) = delete;
  HDocumentScope& operator=(const HDocumentScope&) = delete;
  HDocument& document() { return document_; }

 private:
  HDocument document_;
  HDocument* previous_;
};

/// One element. Tags may only exist while a document is current; without one they write nothing.
class HTag {
 public:
  /// Opens the element with an attribute text (which may be empty) and writes `content` behind it.
  HTag(const char* name, const char* attributes, const char* content = nullptr,
       bool noNumber = false);
  /// Opens the element at once with `pairs` (or none) when `writeNow` is set.
  HTag(const char* name, APairList* pairs, bool writeNow, bool noNumber = false);
  virtual ~HTag();
  HTag(const HTag&) = delete;
  HTag& operator=(const HTag&) = delete;

  void open(APairList* pairs);
  void openWithAttributes(const char* attributes);

  const char* name;
  bool isEmpty;
  bool noNumber;

 protected:
  explicit HTag(const char* name);
};

class HImg : public HTag {
 public:
  HImg(const char* src, const char* cls = nullptr, const char* title = nullptr);
};

class Ha : public HTag {
 public:
  explicit Ha(const char* href);
};

class Hdiv : public HTag {
 public:
  explicit Hdiv(const char* cls);
};

class Htable : public HTag {
 public:
  Htable(const char* cellpadding, const char* cellspacing, const char* width = nullptr);
};
