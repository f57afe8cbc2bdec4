#pragma once

// Report templates: literal text with properties ("{{ name }}"), blocks ("{% block name %}" ...
// "{% endblock %}") and includes ("{% include name %}"). A writer loads a text, sets values on the
// template and its blocks, repeats blocks once per row, and renders the result.
//
// `set` escapes its value for HTML, since report values are patient and catalogue texts;
// `setMarkup` inserts a value unchanged and is for markup the program writes itself.

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace NL::Template {

/// A block that is not there, or a malformed use of the engine; the report gives up, the program
/// goes on.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Output {
 public:
  virtual ~Output() = default;
  virtual void print(const std::string& text) = 0;
};

class OutputString : public Output {
 public:
  void print(const std::string& text) override { stream << text; }
  std::ostringstream stream;
};

class Loader {
 public:
  virtual ~Loader() = default;
  /// The text for `name`.
  virtual std::string load(const char* name) = 0;
};

/// Its names are the texts themselves.
class LoaderString : public Loader {
 public:
  std::string load(const char* name) override { return name ? name : ""; }
};

class Dictionary {
 public:
  /// HTML-escaped: for texts that come from a case, a user or the catalogue.
  void set(const std::string& key, const std::string& value);
  /// Unchanged: for markup and character references the program writes itself.
  void setMarkup(const std::string& key, const std::string& value);
  /// The value of `key`, empty when there is none.
  std::string find(const std::string& key) const;

 protected:
  std::vector<std::pair<std::string, std::string>> entries_;
};

class Fragment {
 public:
  virtual ~Fragment() = default;
  virtual void render(Output& output, const Dictionary& dictionary) const = 0;
  virtual std::unique_ptr<Fragment> copy() const = 0;
  virtual bool matchesBlockName(const std::string&) const { return false; }
};

class Text : public Fragment {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}
  void render(Output& output, const Dictionary&) const override { output.print(text_); }
  std::unique_ptr<Fragment> copy() const override { return std::make_unique<Text>(text_); }

 private:
  std::string text_;
};

class Property : public Fragment {
 public:
  explicit Property(std::string name) : name_(std::move(name)) {}
  void render(Output& output, const Dictionary& dictionary) const override;
  std::unique_ptr<Fragment> copy() const override { return std::make_unique<Property>(name_); }

 private:
  std::string name_;
};

class Block;

class Node : public Fragment, public Dictionary {
 public:
  void render(Output& output, const Dictionary& dictionary) const override;
  std::unique_ptr<Fragment> copy() const override;
  /// The first direct child block of that name; throws `TemplateError` when there is none.
  Block& findBlock(const std::string& name);
  void append(std::unique_ptr<Fragment> fragment) { fragments_.push_back(std::move(fragment)); }

 protected:
  void copyInto(Node& target) const;
  void renderOwn(Output& output) const;

  std::vector<std::unique_ptr<Fragment>> fragments_;
};

class Block : public Node {
 public:
  explicit Block(std::string name) : name_(std::move(name)) {}
  void render(Output& output, const Dictionary& dictionary) const override;
  std::unique_ptr<Fragment> copy() const override;
  bool matchesBlockName(const std::string& name) const override { return name == name_; }

  /// Replaces the copies by `count` fresh ones, each starting from this block's values.
  void repeat(int count);
  /// The copy at `index`; throws `std::out_of_range` past the last.
  Node& nodeAt(std::size_t index);

  bool enabled = true;

 protected:
  void clearBlock();

 private:
  std::string name_;
  bool repeated_ = false;
  std::vector<std::unique_ptr<Block>> copies_;
};

class Template : public Block {
 public:
  explicit Template(Loader& loader) : Block("main"), loader_(loader) {}
  /// Empties the template and parses the loader's text for `name`. Malformed tags are literal
  /// text, and so is a block end with no block open.
  void load(const char* name);
  /// The root's fragments with the root's values.
  void render(Output& output) const;
  void clear();

 private:
  void parseText(const char* name, std::vector<Node*>& nodes, int depth);

  Loader& loader_;
};

}  // namespace NL::Template
