#pragma once

#include <vtkSmartPointer.h>

#include <QColor>
#include <QString>
#include <QStringList>
#include <iosfwd>
#include <memory>
#include <string>

#include "casefile/objects/partner_object.h"
#include "imports/json_search.h"
#include "imports/partner/screw_radius.h"
#include "kernel/archive/object.h"

class vtkPolyData;
namespace iTorv {
class NurbsSurf;
}

/// A partner lab's order kept in the case file: one member per order file, named by the file, with
/// its XML as JSON. Lookups never change the tree, so looking at an order changes nothing that is
/// saved. Elements belong to a model file whose name ends their "ModelFileName" at a separator.
class oxaPrentixData final : public ON_Object {
  ON_OBJECT_DECLARE(oxaPrentixData);

  /// Parses the order; false, keeping the order as it was, for text that is not JSON.
  bool readJson(std::istream& in);
  const OrderedJson& order() const { return m_order; }

  /// The first object, depth first, with a member of `name` (or ending with it): that member's
  /// value if it is an object and `returnContainer` is off, else the object that holds it.
  /// `withinOrderFile` looks only in the ".3ox" file's document. An empty object when none.
  const OrderedJson& getSection(std::string_view name, bool matchSuffix, bool withinOrderFile,
                                bool returnContainer) const;
  const OrderedJson& getOrderFileSection() const { return getSection(".3ox", true, false, false); }

  /// Indented JSON: everything, one section, the ".3ox" file's top element; empty when absent.
  std::string toText() const;
  std::string sectionToText(std::string_view name) const;
  std::string orderFileToText() const;

  /// Adds the order's tooth numbers ("@uNN") of the upper (1 to 16) and lower jaw (above 16).
  void countUnn(int& upper, int& lower) const;
  bool hasUnn() const;
  bool hasMixedUnn() const;

  /// The model elements of the ".3ox" file that belong to the model file `fileName`.
  std::vector<const OrderedJson*> elementsOfFile(const std::string& fileName) const;
  std::string getElementDisplayName(const std::string& fileName) const;
  /// The kit's system and name values of the first element of the file that leads to one.
  bool getKitInfo(const std::string& fileName, std::string& systemValue,
                  std::string& nameValue) const;
  /// Indented JSON of the element's construction, abutment kit ids, surface and material.
  std::string getElementInfo(const std::string& fileName) const;
  /// The identity, unless an element of the file is of "e.max": then its tooth's and its blank's
  /// matrices and the blank's own turn.
  ON_Xform getElementTransform(const std::string& fileName) const;

  /// 0 upper, 1 lower: from the stored "jawType", else from the tooth numbers (lower on a tie).
  int getJawType() const;
  /// Stores "UpperJaw", "LowerJaw" or "undefined"; true when the jaw changed by it.
  bool setJawTypeUserString(int jawType);
  ON_Xform getJawTransform() const;
  /// Turns the placed object to the order's jaw, or with `otherJaw` to the other one, about
  /// `point`, which stays where it was and is overwritten with its place in the object's own
  /// frame. Only the stored placement changes; false without an object.
  bool applyJawOrientation(ON_Object* object, ON_3dPoint& point, bool otherJaw) const;

  /// One tube 15 times the direction long a "ToothIndex", of the kit's radius. An implant whose
  /// position, direction or kit is not complete is left out and named in `problems`. Null without
  /// any tube.
  vtkSmartPointer<vtkPolyData> buildScrewAxisMesh(QStringList& problems) const;

  /// Version 1 and the scrambled indented text; a zero byte does not end it.
  bool Write(ON_BinaryArchive& archive) const override;
  /// Refuses a later version, and text that is not JSON, keeping the order as it was.
  bool Read(ON_BinaryArchive& archive) override;

 private:
  OrderedJson m_order;
};

/// The order's information fields; true when the order number, ERP order number or last name is
/// not empty. Fields that the order lacks leave their outputs as they are.
bool readPrentixOrderInfo(const oxaPrentixData& data, std::string& orderNo, std::string& erpOrderNo,
                          std::string& patientLastName, std::string& shipToId,
                          std::string& contactPerson, std::string& caseTypeId);

/// Rz(180)·Rx(−90) for the upper jaw (0), Rx(+90) for the lower (1), else the identity.
ON_Xform jawTransform(int jawType);

/// By the model file's name: antagonist, pre-preparation, double preparation, preparation, other.
QColor prentixObjectColour(const QString& fileName);

/// `text` in the translation context "Prentix".
std::string prentixTr(const char* text);
/// `text` without any `part` in it, as the order's prefixes are dropped.
std::string removeAll(std::string text, std::string_view part);

/// The tube of an order's implant ("ToothIndex" entry): from its position 15 times its direction
/// on, of its kit's screw radius. Null unless it has its position, a direction that is not zero
/// and the kit's "ID", "Name" and "System".
std::unique_ptr<iTorv::NurbsSurf> screwAxisTube(const OrderedJson& implant);
