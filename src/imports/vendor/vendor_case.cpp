#include "imports/vendor/vendor_case.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "imports/vendor/wendelholm_data.h"
#include "support/texts/text_cipher.h"

namespace {

constexpr char kManifestAttribute[] = "wendelholmJSON";

}  // namespace

Wendelholm::oxaWendelholmData* findWendelholmData(const oxaDocument& model) {
  for (int index : model.findObjectIndicesByName(kWendelholmRecordName, Scope::CurrentVersion)) {
    if (auto* data =
            Wendelholm::oxaWendelholmData::Cast(model.m_object_table[index].m_object.get())) {
      return data;
    }
  }
  return nullptr;
}

Wendelholm::oxaWendelholmData* createWendelholmData(oxaDocument& model) {
  auto data = std::make_shared<Wendelholm::oxaWendelholmData>();
  if (!model.addObject(data, false, kWendelholmRecordName)) return nullptr;
  return data.get();
}

Wendelholm::oxaWendelholmData* getWendelholmData(oxaDocument& model) {
  auto* data = findWendelholmData(model);
  return data ? data : createWendelholmData(model);
}

bool readWendelholmCase(oxaDocument& model, const QString& folder, QStringList& problems) {
  // A second read of the same export would append to the records: read into a fresh object and
  // let it take the found one's place only when it succeeded.
  auto parsed = std::make_shared<Wendelholm::oxaWendelholmDataParsing>();
  if (!parsed->readManifestFile(folder)) {
    problems << parsed->problems();
    return false;
  }
  // The attribute goes first: the first one makes the case's first version, which the object
  // must lie on.
  std::string text = parsed->jsonText();
  TextScrambler::encipherInPlace(text);
  model.setCaseAttribute(QString::fromStdString(text), kManifestAttribute);
  Wendelholm::oxaWendelholmData* data = getWendelholmData(model);
  if (!data) {
    problems << QCoreApplication::translate("Import", "The case cannot take the vendor's data.");
    return false;
  }
  data->replaceParsedCase(std::move(parsed));
  return true;
}

bool hasWendelholmJson(const oxaDocument& model) {
  return !model.caseAttributeText(kManifestAttribute).isEmpty();
}
