/*
 * Builds the objects of a partner's order folder in the case. The order files are converted from
 * XML into one JSON object, which fills an oxaPrentixData; the folder's STL models are then read
 * and reduced, and only after both steps have succeeded does anything join the case. There the
 * order comes first, as an attribute and an object, and addOrderObjects then asks it for each
 * model's name, information and placement by file name. Problems that stop the import and those
 * that only cost a model go into the same list, so the return value tells them apart.
 */
#include "planning/import/partner_order_import.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <sstream>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "imports/json_search.h"
#include "imports/partner/prentix_data.h"
#include "imports/xml_to_json.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/import/mesh_import.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "support/texts/text_cipher.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Import", text); }

constexpr int kMostTriangles = 250000;
const QColor kScrewAxisColour(132, 112, 255);

// Looks at the files of the folder itself, not of its subfolders, in order of name. Suffixes match
// in either case, so "A.STL" is found for "stl".
QFileInfoList filesWithSuffix(const QDir& folder, const QStringList& suffixes) {
  QFileInfoList found;
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
    if (suffixes.contains(file.suffix(), Qt::CaseInsensitive)) found << file;
  }
  return found;
}

/// What the start is reading, on its splash screen.
void tellReading(CTarveluneDoc& doc, const char* text, const QFileInfo& file) {
  doc.application().showSplashMessage(
      QCoreApplication::translate("Splash", text).arg(file.fileName()));
}

/// The order files as one object by file name; empty, with the reason, when one fails.
std::optional<OrderedJson> readOrderFiles(CTarveluneDoc& doc, const QFileInfoList& files,
                                          QString& problem) {
  // Keyed by file name, as in {"a.3ox": {...}, "b.xml": {...}}, so the contents of several files
  // cannot overwrite each other.
  OrderedJson combined = OrderedJson::object();
  for (const QFileInfo& file : files) {
    tellReading(doc, "read Prentix data '%1'", file);
    QByteArray bytes;
    const bool wide = readFileSkippingBom(file.filePath(), bytes);
    // A file without content is refused as well, before the conversion sees it.
    if (bytes.isEmpty()) {
      problem = tr("The order file %1 cannot be read.").arg(file.fileName());
      return std::nullopt;
    }
    QString encoding;
    // Wide text is taken as UTF-16, two bytes to a unit: 10 bytes make 5 units. Other text goes
    // through xmlAsUtf8; where that gives nothing, `encoding` supplies the name for the message.
    const std::optional<QByteArray> utf8 =
        wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                  bytes.size() / 2)
                   .toUtf8()
             : xmlAsUtf8(bytes, encoding);
    if (!utf8) {
      problem = tr("The order file %1 is written in the unknown encoding %2.")
                    .arg(file.fileName(), encoding);
      return std::nullopt;
    }
    // A throw from the conversion or the parser becomes the reason, and one bad file gives up the
    // whole order.
    try {
      combined[file.fileName().toStdString()] =
          OrderedJson::parse(convertXmlToJson(std::string_view(utf8->constData(), utf8->size())));
    } catch (const std::exception& error) {
      problem = tr("The order file %1 is no valid XML: %2").arg(file.fileName(), error.what());
      return std::nullopt;
    }
  }
  return combined;
}

void markAsPartners(ON_Object* object, const QString& fileName) {
  setAttribute(object, "true", "user_defined_stl");
  setAttribute(object, "true", "Prentix_object");
  if (!fileName.isEmpty()) setAttribute(object, fileName, "filename");
}

struct OrderModel {
  QFileInfo file;
  vtkSmartPointer<vtkPolyData> mesh;
};

/// The folder's models that can be read; each that cannot is named in `problems`.
std::vector<OrderModel> readModels(CTarveluneDoc& doc, const QDir& folder, QStringList& problems) {
  std::vector<OrderModel> models;
  for (const QFileInfo& file : filesWithSuffix(folder, {"stl"})) {
    tellReading(doc, "read Prentix stl data '%1'", file);
    auto mesh = loadMeshReduced(file.filePath(), kMostTriangles);
    if (!mesh || mesh->GetNumberOfPoints() == 0) {
      problems << tr("The model %1 cannot be read.").arg(file.fileName());
      continue;
    }
    models.push_back({file, mesh});
  }
  return models;
}

/// Each model named, coloured and placed by its own element of the order, and the implants' screw
/// axes, as objects of the case.
void addOrderObjects(CTarveluneDoc& doc, const oxaPrentixData& order,
                     const std::vector<OrderModel>& models, QStringList& problems) {
  CaseObjects& objects = doc.objects();
  const ON_Xform jaw = order.getJawTransform();
  for (const auto& [file, mesh] : models) {
    const std::string fileName = file.fileName().toStdString();
    const std::string displayName = order.getElementDisplayName(fileName);
    // A model that the order gives no name is called by its file: "crown.left.stl" becomes
    // "crown.left", as only the last suffix goes.
    const QString name =
        displayName.empty() ? file.completeBaseName() : QString::fromStdString(displayName);
    oxaPolyData* object = objects.addPolyData(mesh, name, prentixObjectColour(file.fileName()));
    if (!object) continue;
    markAsPartners(object, file.fileName());
    setPrentixObjectType(object, getPrentixObjectType(object));
    setAttribute(object, QString::fromStdString(order.getElementInfo(fileName)),
                 "Prentix_object_info");
    // The element's own transform applies first and the jaw's after it, so the factors must keep
    // this order.
    objects.setObjectTransform(object, jaw * order.getElementTransform(fileName),
                               ViewType::Unassigned, true);
  }
  // The axes come as one mesh that belongs to no single element or file, so they take the jaw's
  // transform alone and no file name.
  if (auto axes = order.buildScrewAxisMesh(problems)) {
    if (oxaPolyData* object = objects.addPolyData(axes, "Screw-Axis", kScrewAxisColour)) {
      markAsPartners(object, {});
      objects.setObjectTransform(object, jaw, ViewType::Unassigned, true);
    }
  }
}

}  // namespace

bool importPrentixOrder(CTarveluneDoc& doc, const QString& orderPath, QStringList& problems) {
  const QFileInfo given(orderPath);
  const QDir folder(given.isDir() ? given.filePath() : given.path());
  const QFileInfoList orderFiles = filesWithSuffix(folder, {"3ox", "xml"});
  // Only ".3ox" files count here: one beside three ".xml" files passes, while "a.3ox" beside
  // "B.3OX" makes two and is refused.
  const auto orders = std::ranges::count_if(orderFiles, [](const QFileInfo& file) {
    return file.suffix().compare("3ox", Qt::CaseInsensitive) == 0;
  });
  if (orders != 1) {
    problems << tr("The folder %1 holds %2 order files (\".3ox\"); it must hold one.")
                    .arg(folder.path())
                    .arg(orders);
    return false;
  }
  QString problem;
  const auto combined = readOrderFiles(doc, orderFiles, problem);
  if (!combined) {
    problems << problem;
    return false;
  }
  auto data = std::make_shared<oxaPrentixData>();
  std::istringstream in(combined->dump(2));
  data->readJson(in);

  // Every model first, so that a failure leaves the case untouched.
  const std::vector<OrderModel> models = readModels(doc, folder, problems);
  if (models.empty()) {
    problems << tr("The order holds no model that can be read.");
    return false;
  }

  oxaDocument& model = doc.session().model();
  // The enciphering overwrites `text`, so it works on a copy made for the attribute, while `data`
  // itself goes into the case as the object.
  std::string text = data->toText();
  TextScrambler::encipherInPlace(text);
  model.setCaseAttribute(QString::fromStdString(text), kPrentixRecordName);
  model.addObject(data, false, kPrentixRecordName);
  addOrderObjects(doc, *data, models, problems);
  doc.session().SetModifiedFlag(true);
  return true;
}
