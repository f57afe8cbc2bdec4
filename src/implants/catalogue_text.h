#pragma once

#include <QString>
#include <string>

/// A company, series or order code, as the makers' rules test it. A test with several words holds
/// if it does for any of them. Letter case counts, but for the few names that catalogues spell in
/// more than one way.
class CatalogueText {
 public:
  explicit CatalogueText(const std::string& utf8) : m_text(QString::fromStdString(utf8)) {}

  bool is(const auto&... words) const {
    return ((m_text.compare(words, caseOf(words)) == 0) || ...);
  }
  bool has(const auto&... words) const { return (m_text.contains(words, caseOf(words)) || ...); }
  bool startsWith(const char* word) const { return m_text.startsWith(word, caseOf(word)); }

  const QString& text() const { return m_text; }

 private:
  static Qt::CaseSensitivity caseOf(const char* word) {
    for (const char* name : {"Pif", "Vortal", "Yot", "Kastrel Medical", "Fenwa", "Fubo"}) {
      if (qstricmp(word, name) == 0) return Qt::CaseInsensitive;
    }
    return Qt::CaseSensitive;
  }

  QString m_text;
};
