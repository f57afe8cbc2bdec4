/*
 * Parses a report template into a tree of fragments and prints that tree with its values filled
 * in. Loading cuts the text into tokens and appends each fragment to the innermost open node, kept
 * on top of a stack; a block start pushes and a block end pops. A property looks its value up only
 * in the node that directly holds it, so a value set on the root does not reach the properties
 * inside a block. Load first, then set values, since loading empties the root.
 */
#include "export/report/text_template.h"

#include <string_view>

#include "export/report/html_writer.h"

namespace NL::Template {

void Dictionary::set(const std::string& key, const std::string& value) {
  setMarkup(key, escapeHtml(value));
}

// Replaces the value of a key already present, so a key has one entry and the first match in
// `find` is the only one.
void Dictionary::setMarkup(const std::string& key, const std::string& value) {
  for (auto& entry : entries_)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  entries_.emplace_back(key, value);
}

std::string Dictionary::find(const std::string& key) const {
  for (const auto& entry : entries_)
    if (entry.first == key) return entry.second;
  return {};
}

void Property::render(Output& output, const Dictionary& dictionary) const {
  output.print(dictionary.find(name_));
}

void Node::renderOwn(Output& output) const {
  for (const auto& fragment : fragments_) fragment->render(output, *this);
}

void Node::render(Output& output, const Dictionary&) const { renderOwn(output); }

// Fragments are appended to those the target already has, so callers pass a newly made node. The
// copy is deep: nested blocks are duplicated with their values.
void Node::copyInto(Node& target) const {
  static_cast<Dictionary&>(target) = static_cast<const Dictionary&>(*this);
  for (const auto& fragment : fragments_) target.fragments_.push_back(fragment->copy());
}

std::unique_ptr<Fragment> Node::copy() const {
  auto node = std::make_unique<Node>();
  copyInto(*node);
  return node;
}

// The cast holds because only a block answers true to `matchesBlockName`. A block nested in
// another is reached through its parent.
Block& Node::findBlock(const std::string& name) {
  for (const auto& fragment : fragments_)
    if (fragment->matchesBlockName(name)) return static_cast<Block&>(*fragment);
  throw TemplateError("The report template has no section \"" + name + "\".");
}

// Once `repeat` has run, only the copies print, so `repeat(0)` makes the block vanish although it
// is still enabled.
void Block::render(Output& output, const Dictionary&) const {
  if (!enabled) return;
  if (!repeated_) {
    renderOwn(output);
    return;
  }
  for (const auto& copy : copies_) copy->renderOwn(output);
}

// Repetition, copies and the `enabled` flag are not carried over. Inner blocks are therefore
// repeated or disabled on each copy, after the outer `repeat`.
std::unique_ptr<Fragment> Block::copy() const {
  auto block = std::make_unique<Block>(name_);
  copyInto(*block);
  return block;
}

void Block::repeat(int count) {
  repeated_ = true;
  copies_.clear();
  for (int i = 0; i < count; ++i)
    copies_.emplace_back(static_cast<Block*>(Block::copy().release()));
}

Node& Block::nodeAt(std::size_t index) { return *copies_.at(index); }

void Block::clearBlock() {
  fragments_.clear();
  copies_.clear();
  entries_.clear();
}

void Template::clear() { clearBlock(); }

void Template::render(Output& output) const { renderOwn(output); }

namespace {

enum class TokenKind { End, Text, BlockStart, BlockEnd, Include, Property };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string value;
};

constexpr std::string_view kBlockEnd = "{% endblock %}";

bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
}

// The length of "open NAME close" at `at`, or 0 when there is none there; NAME is set.
std::size_t matchTag(std::string_view text, std::size_t at, std::string_view open,
                     std::string_view close, std::string& name) {
  // For "{{ a.b }}" the opening, name and closing are 3 bytes each, giving 9. "{{ a-b }}" gives 0,
  // as the name stops at the dash and the closing does not follow.
  if (text.substr(at, open.size()) != open) return 0;
  std::size_t end = at + open.size();
  while (end < text.size() && isNameByte(text[end])) ++end;
  if (text.substr(end, close.size()) != close) return 0;
  name.assign(text.substr(at + open.size(), end - at - open.size()));
  return end + close.size() - at;
}

// Holds only a view, so the text must outlive the tokenizer. "Hi {{ x }}!" yields the text "Hi ",
// the property x, the text "!" and then the end.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  Token next() {
    if (pending_) {
      pending_ = false;
      return std::move(kept_);
    }
    const std::size_t start = position_;
    // Resets the kept token to End, which is what goes out after the last text when no further tag
    // is found.
    kept_ = {};
    while (position_ < text_.size()) {
      if (const std::size_t length = matchAt(position_)) {
        // A run of text before the tag goes first; the tag waits for the next call.
        position_ += length;
        if (position_ - length > start) {
          pending_ = true;
          return {TokenKind::Text, std::string(text_.substr(start, position_ - length - start))};
        }
        return std::move(kept_);
      }
      ++position_;
    }
    if (position_ > start) {
      pending_ = true;
      return {TokenKind::Text, std::string(text_.substr(start))};
    }
    return kept_;
  }

 private:
  std::size_t matchAt(std::size_t at) {
    std::string name;
    if (const std::size_t n = matchTag(text_, at, "{% block ", " %}", name))
      return keep(TokenKind::BlockStart, std::move(name), n);
    if (text_.substr(at, kBlockEnd.size()) == kBlockEnd)
      return keep(TokenKind::BlockEnd, {}, kBlockEnd.size());
    if (const std::size_t n = matchTag(text_, at, "{% include ", " %}", name))
      return keep(TokenKind::Include, std::move(name), n);
    if (const std::size_t n = matchTag(text_, at, "{{ ", " }}", name))
      return keep(TokenKind::Property, std::move(name), n);
    return 0;
  }

  std::size_t keep(TokenKind kind, std::string value, std::size_t length) {
    kept_ = {kind, std::move(value)};
    return length;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  Token kept_;
  bool pending_ = false;
};

// Deeper includes stay literal: only a loader that reads files could nest them without end.
constexpr int kMaxIncludeDepth = 16;

}  // namespace

void Template::load(const char* name) {
  clear();
  std::vector<Node*> nodes{this};
  parseText(name, nodes, 0);
}

// The stack is shared with included texts, so their blocks become children of the node open at the
// include, and a block they leave open stays open for the text after it.
void Template::parseText(const char* name, std::vector<Node*>& nodes, int depth) {
  const std::string text = loader_.load(name);
  Tokenizer tokenizer(text);
  for (Token token = tokenizer.next(); token.kind != TokenKind::End; token = tokenizer.next()) {
    Node& top = *nodes.back();
    switch (token.kind) {
      case TokenKind::Text:
        top.append(std::make_unique<Text>(std::move(token.value)));
        break;
      case TokenKind::BlockStart: {
        auto block = std::make_unique<Block>(std::move(token.value));
        // The raw pointer is taken before ownership moves into the tree. It stays valid as
        // siblings are added, because the block itself lives on the heap.
        Node* opened = block.get();
        top.append(std::move(block));
        nodes.push_back(opened);
        break;
      }
      case TokenKind::BlockEnd:
        // The root is never closed: a stray end stays in the page as written.
        if (nodes.size() > 1)
          nodes.pop_back();
        else
          top.append(std::make_unique<Text>(std::string(kBlockEnd)));
        break;
      case TokenKind::Include:
        if (depth < kMaxIncludeDepth)
          parseText(token.value.c_str(), nodes, depth + 1);
        else
          top.append(std::make_unique<Text>("{% include " + token.value + " %}"));
        break;
      case TokenKind::Property:
        top.append(std::make_unique<Property>(std::move(token.value)));
        break;
      case TokenKind::End:
        break;
    }
  }
}

}  // namespace NL::Template
