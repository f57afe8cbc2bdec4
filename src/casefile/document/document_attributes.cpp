/*
 * Reads and writes the case's settings, which are texts on the version layers. The number getters
 * parse what the text look-up finds, and writing creates the layers it needs. Personal texts are
 * stored enciphered on layer 0 under a key of their own; reading prefers that form, and writing it
 * clears any plain one.
 */
#include <algorithm>
#include <locale>

#include "casefile/document/document.h"
#include "casefile/document/personal_texts.h"
#include "casefile/objects/case_object.h"
#include "casefile/texts/protected_text.h"

namespace {

// "Birthday" is stored enciphered under "BirthdayCR", so the two forms never share an attribute.
AttributeKey protectedKey(const AttributeKey& key) { return AttributeKey(key.text + "CR"); }

bool getNumber(const oxaDocument& document, auto& value, const AttributeKey& key) {
  QString text;
  if (!document.getCaseAttribute(text, key)) return false;
  readNumber(text, value);
  return true;
}

// The result is dropped: a missing key leaves the starting 0.
int numberOrZero(const oxaDocument& document, const AttributeKey& key) {
  int number = 0;
  getNumber(document, number, key);
  return number;
}

// What was added before there was a version would otherwise drop out of sight.
void addFirstVersion(oxaDocument& document) {
  const int version = document.addVersionLayer(-1, "Version 1", document.user.name)->m_layer_index;
  for (ONX_Model_Object& record : document.m_object_table) {
    const CaseObject* object = CaseObject::of(record.m_object.get());
    // Objects of the volume file stay where they are, as do those that are no case object.
    if (object && !object->livesInVolumeFile()) record.m_attributes.m_layer_index = version;
  }
}

}  // namespace

bool oxaDocument::setCaseAttribute(const QString& value, const AttributeKey& key, bool caseWide) {
  if (versionCount() == 0) addVersionLayer(-1, "Volume and Case Data", user.name);
  // In an empty model a case-wide write creates layer 0 alone; any other also gets a first
  // version, which becomes current before the line below picks its layer.
  if (!caseWide && versionCount() == 1) addFirstVersion(*this);
  return setAttribute(getVersionLayer(caseWide ? 0 : currentVersion), value, key);
}

bool oxaDocument::getCaseAttribute(QString& value, const AttributeKey& key) const {
  return getStringAttribute(peekCurrentVersionLayer(), value, key) ||
         getStringAttribute(getVersionLayer(0), value, key);
}

QString oxaDocument::caseAttributeText(const AttributeKey& key) const {
  QString text;
  getCaseAttribute(text, key);
  return text;
}

bool oxaDocument::getIntAttribute(int& value, const AttributeKey& key) const {
  return getNumber(*this, value, key);
}

bool oxaDocument::getDoubleAttribute(double& value, const AttributeKey& key) const {
  return getNumber(*this, value, key);
}

bool oxaDocument::getDoubleArrayAttribute(std::span<double> values, int& count,
                                          const AttributeKey& key) const {
  std::istringstream text(caseAttributeText(key).toStdString());
  // The decimal sign stays a point whatever the global locale.
  text.imbue(std::locale::classic());
  int stored = 0;
  if (!(text >> stored) || stored <= 0 || stored > std::ssize(values)) return false;
  // Parsed aside first, so that a text such as "3 0.5 1", which promises three numbers and holds
  // two, leaves the caller's values and count alone.
  std::vector<double> numbers(stored);
  for (double& number : numbers) text >> number;
  if (!text) return false;
  std::ranges::copy(numbers, values.begin());
  count = stored;
  return true;
}

int oxaDocument::getUserId() const { return numberOrZero(*this, "UserID"); }
int oxaDocument::getCaseId() const { return numberOrZero(*this, "caseID"); }

QString oxaDocument::getProtectedAttribute(const AttributeKey& key) const {
  const QString letters = caseAttributeText(protectedKey(key));
  return letters.isEmpty() ? attributeText(getVersionLayer(0), key) : revealText(letters);
}

bool oxaDocument::setProtectedAttribute(const QString& value, const AttributeKey& key) {
  // An empty value leaves no protected form, and the plain one would show again; beside any other,
  // it would keep the patient in the clear.
  if (value.isEmpty() || !attributeText(getVersionLayer(0), key).isEmpty())
    setCaseAttribute({}, key, true);
  return setCaseAttribute(protectText(value), protectedKey(key), true);
}

// Where both forms exist, the enciphered one is read and written back, and the plain one only
// dropped.
void oxaDocument::protectPlainTexts() {
  for (const char* key : kPersonalTextKeys) {
    if (!attributeText(getVersionLayer(0), key).isEmpty())
      setProtectedAttribute(getProtectedAttribute(key), key);
  }
}

bool holdsPlainPersonalTexts(const oxaDocument& model) {
  return std::ranges::any_of(kPersonalTextKeys, [&model](const char* key) {
    return !attributeText(model.getVersionLayer(0), key).isEmpty();
  });
}
