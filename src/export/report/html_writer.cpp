/*
 * Turns the lifetimes of C++ objects into nested XHTML elements on a stream. A document scope
 * makes one document current through a plain global pointer; a tag object raises that document's
 * counters, writes its start tag there, and writes the end tag in its destructor. Tags must
 * therefore die in the reverse order of their creation and before their scope. Attributes arrive
 * as ready text or as a linked list of pairs that writes itself to the same output. Without a
 * current document the tags drop their output silently.
 */
#include "export/report/html_writer.h"

#include <cstring>
#include <ostream>

#include "kernel/base/log.h"

HDocument* HDocument::current = nullptr;

// Works in one pass over the input, so the ampersands of the references it adds are not escaped
// again. A text that is already escaped would be escaped a second time, so each value should come
// through here once.
std::string escapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// ---- output

AStreamOutput& AStreamOutput::writeText(const char* text) {
  if (on()) *out << (text ? text : "(null)");
  return *this;
}

AStreamOutput& AStreamOutput::writeEscaped(std::string_view text) {
  if (on()) *out << escapeHtml(text);
  return *this;
}

void AStreamOutput::writeQuoted(const char* text) {
  if (!on()) return;
  if (text)
    *out << '"' << text << '"';
  else
    *out << "(null)";
}

void AStreamOutput::writeLineEnd() {
  if (on()) *out << std::endl;
}

void AHTML::writeComment(const char* first, const char* second, const char* third) {
  if (!on()) return;
  *out << "<!--";
  for (const char* text : {first, second, third})
    if (text) *out << text;
  *out << "-->" << std::endl;
}

void AHTML::writeMeta(const char* name, const char* content) {
  if (!on() || !name || !content) return;
  *out << "<meta name=\"" << name << "\" content=\"" << content << "\"/>" << std::endl;
}

void AHTML::writeTitle(const char* title) {
  if (on()) *out << "<title>" << (title ? title : "(null)") << "</title>" << std::endl;
}

void AHTML::writeStartTag(const char* tagText, const char* extra) {
  if (!on() || !tagText) return;
  *out << '<' << tagText;
  if (extra) *out << ' ' << extra;
  *out << '>';
}

void AHTML::writeStartTag(const char* tagText, const ABaseElement& pairs) {
  if (!on() || !tagText) return;
  *out << '<' << tagText << ' ';
  pairs.write(this);
  *out << '>' << std::endl;
}

void AHTML::writeEndTag(const char* name) {
  if (on() && name) *out << "</" << name << '>';
}

void AHTML::writeEmptyTag(const char* name, const char* attributes) {
  if (!on() || !name) return;
  *out << '<' << name;
  if (attributes) *out << ' ' << attributes;
  *out << "/>";
}

void AHTML::writeNbsp(int count) {
  if (!on()) return;
  // The breaks are counted from the end, so the last line is full and the first takes the
  // remainder: 20 blanks give a line of 7 and one of 13.
  for (int k = 1; k <= count; ++k) {
    // The numeric form: an XML parser knows no entity of HTML's.
    *out << "&#160;";
    if ((count - k) % 13 == 0) *out << std::endl;
  }
}

// ---- lists and pairs

AList::~AList() { truncate(0); }

// Walks to the first null link, which is `first` itself in an empty list, so that case needs no
// code of its own. The cost grows with the length of the list.
void AList::append(std::unique_ptr<ADataItem> item) {
  if (!item) return;
  std::unique_ptr<ADataItem>* slot = &first;
  while (*slot) slot = &(*slot)->next;
  *slot = std::move(item);
}

ADataItem* AList::last() const {
  ADataItem* item = first.get();
  while (item && item->next) item = item->next.get();
  return item;
}

// `slot` stops at the link behind the last kept item; moving its content out leaves it null, which
// ends the kept list.
void AList::truncate(int count) {
  std::unique_ptr<ADataItem>* slot = &first;
  for (int kept = 0; kept < count && *slot; ++kept) slot = &(*slot)->next;
  // Unlinked one by one, so that a long list does not recurse through its destructors.
  std::unique_ptr<ADataItem> rest = std::move(*slot);
  while (rest) rest = std::move(rest->next);
}

// A null value is not the same as an empty one: `write` gives the bare key for null, but adds the
// equals sign for an empty text.
bool APairItem::set(const char* newKey, const char* newValue) {
  if (!newKey) {
    key.reset();
    value.reset();
    return false;
  }
  key = newKey;
  value = newValue ? std::optional<std::string>(newValue) : std::nullopt;
  return true;
}

void APairItem::setValue(const char* newValue) {
  if (newValue) value = newValue;
}

void APairItem::write(AStreamOutput* output) const {
  if (!output || !key) return;
  output->writeText(key->c_str());
  if (!value) return;
  // Encoding works on a copy, so the stored value stays as it was set.
  std::optional<std::string> shown = value;
  if (flags & kEncode) shown = AConverto::percentEncode(value->c_str(), int(value->size()));
  output->writeText("=");
  if (flags & kQuote)
    output->writeQuoted(shown ? shown->c_str() : nullptr);
  else
    output->writeText(shown ? shown->c_str() : nullptr);
}

namespace {

// Null for an item that is not a pair. The cast has to be dynamic, since C++ allows no static cast
// down from a virtual base.
APairItem* asPair(ADataItem* item) { return dynamic_cast<APairItem*>(item); }

std::uint32_t flipped(std::uint32_t flags, std::uint32_t bit, bool invert) {
  if (!invert) return flags & ~bit;
  return flags ^ bit;
}

}  // namespace

// Looks only at the first pair with the key. In replace mode a null value leaves the old one in
// place and still returns the pair, as `setValue` ignores null. Without replace a different value
// is appended, so a key can occur twice.
APairItem* APairList::addPair(const char* key, const char* value, bool replace) {
  if (!key) return nullptr;
  APairItem* existing = nullptr;
  for (ADataItem* item = first.get(); item; item = item->next.get()) {
    APairItem* pair = asPair(item);
    if (pair && pair->key && *pair->key == key) {
      existing = pair;
      break;
    }
  }
  if (existing && existing->value && value && *existing->value == value) return nullptr;
  if (replace && existing) {
    existing->setValue(value);
    return existing;
  }
  auto pair = std::make_unique<APairItem>();
  pair->set(key, value);
  APairItem* added = pair.get();
  append(std::move(pair));
  return added;
}

// Changes the flags of the pairs although it is const, since the list merely points to them. A new
// pair has its quote bit set, so `quote` turns it off and the value comes out bare. The bit is
// clear afterwards: a second such write of the same list would add quotes.
void APairList::writePairs(AStreamOutput* output, const char* separator, bool quote,
                           bool encode) const {
  if (!output) return;
  for (ADataItem* item = first.get(); item; item = item->next.get()) {
    APairItem* pair = asPair(item);
    // The first item that is not a pair ends the output. The separator below looks ahead for the
    // same reason, so none is left trailing.
    if (!pair) break;
    pair->flags = flipped(pair->flags, APairItem::kQuote, quote);
    pair->flags = flipped(pair->flags, APairItem::kEncode, encode);
    pair->write(output);
    // A bit that was set stays cleared; one that was clear is clear again.
    if (quote) pair->flags &= ~APairItem::kQuote;
    if (encode) pair->flags &= ~APairItem::kEncode;
    if (item->next && asPair(item->next.get())) output->writeText(separator);
  }
}

void APairList::write(AStreamOutput* output) const { writePairs(output, " ", false, false); }

// The pairs are deep copies, so the source may be changed or destroyed afterwards. Copying stops
// at the first item that is not a pair, as writing does.
AElementPairList::AElementPairList(const APairList* source) {
  if (!source) return;
  for (ADataItem* item = source->first.get(); item; item = item->next.get()) {
    const APairItem* pair = asPair(item);
    if (!pair) break;
    auto copy = std::make_unique<APairItem>();
    copy->flags = pair->flags;
    copy->key = pair->key;
    copy->value = pair->value;
    append(std::move(copy));
  }
}

// Asking for quotes inverts the set bit of a new pair and so leaves them off; callers bring their
// own, as in `Hdiv("'ABEntry'")`.
void AElementPairList::write(AStreamOutput* output) const { writePairs(output, " ", true, false); }

std::optional<std::string> AConverto::percentEncode(const char* text, int length) {
  if (!text) return std::nullopt;
  const std::size_t size = length < 0 ? std::strlen(text) : std::size_t(length);
  if (size == 0) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // One input byte gives at most three characters, so the string does not have to grow again.
  encoded.reserve(size * 3);
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned, because a byte from 128 up could otherwise be negative and index outside the digit
    // table. A slash, 0x2F, becomes %2F.
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= 'a' && byte <= 'z');
    if (plain) {
      encoded += char(byte);
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

// A positive `length` must not exceed the bytes that `text` holds. A null text gives an empty
// string for a positive length, and no string otherwise.
std::optional<std::string> dupString(const char* text, int length) {
  if (length > 0) return text ? std::string(text, std::size_t(length)) : std::string();
  if (!text) return std::nullopt;
  return std::string(text);
}

// ---- documents and tags

HDocumentScope::HDocumentScope(std::ostream& out) : previous_(HDocument::current) {
  document_.html.enabled = true;
  document_.html.out = &out;
  // The initializer has saved the previous document by now, so scopes can nest. The stream is only
  // pointed to and must outlive the scope.
  HDocument::current = &document_;
}

HDocumentScope::~HDocumentScope() { HDocument::current = previous_; }

namespace {

bool isEmptyElement(const char* name) {
  return name &&
         (!std::strcmp(name, "img") || !std::strcmp(name, "input") || !std::strcmp(name, "meta"));
}

// Reads the counter when the tag is opened, so a tag created in between would lend it its own
// number. Needs a current document, which the callers check.
std::string numbered(const char* name) {
  return std::string(name) + " id='" + std::to_string(HDocument::current->elementCount) + "' ";
}

}  // namespace

// Counts the tag but writes nothing; the constructors built on this one open the element. The name
// is kept as a pointer and used again by the destructor, so its text must outlive the tag.
HTag::HTag(const char* tagName) : name(tagName), isEmpty(isEmptyElement(tagName)), noNumber(false) {
  if (!HDocument::current) return;
  ++HDocument::current->depth;
  ++HDocument::current->elementCount;
}

HTag::HTag(const char* tagName, const char* attributes, const char* content, bool withoutNumber)
    : HTag(tagName) {
  noNumber = withoutNumber;
  openWithAttributes(attributes ? attributes : "");
  if (!content || !HDocument::current) return;
  if (isEmpty) logfile::diagnostics() << "uups content in empty tag\n";
  HDocument::current->html.writeText(content);
}

HTag::HTag(const char* tagName, APairList* pairs, bool writeNow, bool withoutNumber)
    : HTag(tagName) {
  noNumber = withoutNumber;
  if (writeNow) open(pairs);
}

// An empty element was closed by the slash in its start tag and gets no end tag. The comment shows
// the depth before it is lowered, so an outermost tag writes 1.
HTag::~HTag() {
  HDocument* document = HDocument::current;
  if (!document) return;
  if (!isEmpty) document->html.writeEndTag(name);
  const std::string depth = "'" + std::to_string(document->depth) + "'";
  document->html.writeComment(depth.c_str());
  --document->depth;
}

// With pairs, the slash of an empty element must follow the last attribute, so it is appended to
// the last pair's value: a source of 'a.png' is written as 'a.png'/ before the bracket. That
// changes the caller's list, which should then serve one tag only.
void HTag::open(APairList* pairs) {
  HDocument* document = HDocument::current;
  if (!document) return;
  AHTML& html = document->html;
  html.writeLineEnd();
  std::string tag = numbered(name);
  APairItem* lastPair = pairs ? dynamic_cast<APairItem*>(pairs->last()) : nullptr;
  if (pairs && lastPair && lastPair->value) {
    if (isEmpty) *lastPair->value += '/';
    html.writeStartTag(tag.c_str(), *pairs);
    return;
  }
  // An empty element without a pair to carry its slash closes behind the number instead.
  if (pairs) {
    if (isEmpty) tag += '/';
    html.writeStartTag(tag.c_str(), *pairs);
    return;
  }
  if (isEmpty) tag += '/';
  html.writeStartTag(tag.c_str(), static_cast<const char*>(nullptr));
}

void HTag::openWithAttributes(const char* attributes) {
  HDocument* document = HDocument::current;
  if (!document) return;
  document->html.writeLineEnd();
  std::string tag = noNumber ? std::string(name) + " " : numbered(name);
  tag += attributes ? attributes : "";
  // The slash goes behind the attribute text, as it must be the last thing before the closing
  // bracket.
  if (isEmpty) tag += '/';
  document->html.writeStartTag(tag.c_str(), static_cast<const char*>(nullptr));
}

namespace {

// With `keepNull` an attribute without a value is written as its bare key, otherwise it is left
// out. The local list suffices because `open` writes it at once.
void openWithPairs(HTag& tag, std::initializer_list<std::pair<const char*, const char*>> pairs,
                   bool keepNull) {
  AElementPairList list;
  for (const auto& [key, value] : pairs)
    if (value || keepNull) list.addPair(key, value, true);
  tag.open(&list);
}

}  // namespace

// Leaving out null texts means that the last pair has a value to carry the closing slash, even
// when just the source is given.
HImg::HImg(const char* src, const char* cls, const char* title) : HTag("img") {
  openWithPairs(*this, {{"src", src}, {"class", cls}, {"title", title}}, false);
}

Ha::Ha(const char* href) : HTag("a") { openWithPairs(*this, {{"href", href}}, true); }

Hdiv::Hdiv(const char* cls) : HTag("div") { openWithPairs(*this, {{"class", cls}}, true); }

// Only the width is optional; a null padding or spacing would appear as a bare key.
Htable::Htable(const char* cellpadding, const char* cellspacing, const char* width)
    : HTag("table") {
  AElementPairList list;
  list.addPair("cellpadding", cellpadding, true);
  list.addPair("cellspacing", cellspacing, true);
  if (width) list.addPair("width", width, true);
  open(&list);
}
