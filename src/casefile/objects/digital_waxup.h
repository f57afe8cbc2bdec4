#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "casefile/objects/case_object.h"
#include "kernel/archive/object.h"
#include "kernel/base/vertex.h"

namespace tinyxml2 {
class XMLDocument;
}

class CFlatMesh;
class ONX_Model;
class oxaPolyData;

/// A quadrant (FDI, 1 to 4) and a position in it (1 to 8).
using ToothKey = std::pair<std::int32_t, std::int32_t>;

/// One tooth of the wax-up: where its model's open rim is centred in the model's own coordinates,
/// and the arch's directions there. Its surface is an object of the case, which the case owns.
struct oxaDWaxupTooth {
  std::int32_t quadrant = 0;
  std::int32_t position = 0;
  Point3f centre;
  /// The arch's unit tangent at the tooth, reversed in quadrants 1 and 4.
  Vec3f archDirection;
  /// (0, 0, 1) across the tangent before its reversal.
  Vec3f archNormal;
  oxaPolyData* polyData = nullptr;

  ToothKey key() const { return {quadrant, position}; }
  bool Write(ON_BinaryArchive& archive) const;
  bool Read(ON_BinaryArchive& archive);
};

/// What showing, hiding and locking the teeth asks of the case.
class IWaxupHost {
 public:
  virtual ~IWaxupHost() = default;
  virtual void setToothShown(oxaPolyData& tooth, bool shown) = 0;
  virtual void setToothLocked(oxaPolyData& tooth, bool locked) = 0;
  virtual void disableToothWidgets(oxaPolyData& tooth) = 0;
};

/// The digital wax-up of a version: the prosthetic teeth placed on the jaw, one a tooth position,
/// each a surface of the case named "DigitalWaxup-<FDI number>". The record holds the teeth without
/// their surfaces; a case that is read attaches them again by name (`relink`).
///
/// A tooth whose surface is deleted is kept by that surface, so that its undo puts back that
/// tooth, however often the position was filled and emptied meanwhile.
class oxaDWaxup : public ON_Geometry, public CaseObject {
  ON_OBJECT_DECLARE(oxaDWaxup);

  using Teeth = std::map<ToothKey, oxaDWaxupTooth>;

  oxaDWaxup();
  /// Copies the teeth, which keep their surfaces, under a new id.
  oxaDWaxup(const oxaDWaxup& source);
  /// Takes the teeth of the source and a new id; keeps its removed teeth and its XML.
  oxaDWaxup& operator=(const oxaDWaxup& source);
  ~oxaDWaxup() override;

  static constexpr char kObjectName[] = "DigitalWaxup";

  const Teeth& teeth() const { return m_teeth; }
  bool hasToothAt(ToothKey key) const { return m_teeth.contains(key); }
  /// False when the key has a tooth already.
  bool addTooth(ToothKey key);
  /// The tooth of the key, added when missing.
  oxaDWaxupTooth& findTooth(ToothKey key);
  /// Forgets the tooth of the key, which no surface of the case may show; false when there is none.
  bool removeTooth(ToothKey key) { return m_teeth.erase(key) > 0; }
  /// False, changing nothing, when the key has no tooth.
  bool setToothGeometry(ToothKey key, oxaPolyData* surface);

  /// Reads the first tooth library of the resources that is a valid model and makes the surface of
  /// the tooth of the key from the last model mesh for it, placed so that the centre of its open
  /// rim lies on `position`, turned about (0, 0, 1) so that its arch tangent follows the
  /// horizontal part of `direction`. The tooth exists afterwards, and refers to the surface; null
  /// without a library or a mesh for the key, and then the tooth keeps what it had.
  std::unique_ptr<oxaPolyData> loadToothModels(ToothKey key, const Vec3d& position,
                                               const Vec3d& direction);
  /// The same from a library in hand.
  std::unique_ptr<oxaPolyData> loadToothModels(const ONX_Model& library, ToothKey key,
                                               const Vec3d& position, const Vec3d& direction);
  /// Whether one of the resources' tooth libraries reads as a model.
  static bool hasToothLibrary();

  /// The first tooth in key order with that surface, or the end.
  Teeth::const_iterator findToothByPolyData(const oxaPolyData* surface) const;
  bool containsPolyData(const oxaPolyData* surface) const {
    return findToothByPolyData(surface) != m_teeth.end();
  }
  /// The next and the previous tooth of that surface's, in a circle; the first for a surface that
  /// no tooth has; the end without teeth.
  Teeth::const_iterator nextTooth(const oxaPolyData* surface) const;
  Teeth::const_iterator previousTooth(const oxaPolyData* surface) const;
  /// Takes the tooth of the surface out, or puts the one taken out with it back; false when there
  /// is none, or its position has a tooth again.
  bool removeToothByPolyData(const oxaPolyData* surface);
  bool restoreToothByPolyData(const oxaPolyData* surface);

  /// Over the teeth that have a surface.
  void setVisible(IWaxupHost& host, bool shown);
  void setTeethPositionLocked(IWaxupHost& host, bool locked);
  bool disableToothWidgets(IWaxupHost& host);

  tinyxml2::XMLDocument& xmlDocument();
  const ON_UUID& id() const { return m_id; }

  ON_UUID ModelObjectId() const override { return m_id; }
  bool IsValid(ON_TextLog* = nullptr) const override { return true; }
  /// Fails when anything of the record cannot be written.
  bool Write(ON_BinaryArchive& archive) const override;
  /// Fails on any damage, and on a newer record with the message of a version conflict.
  bool Read(ON_BinaryArchive& archive) override;
  bool renewIds() override;
  /// Attaches the surfaces of its layer that are named for its teeth.
  void relink(oxaDocument& document, int layerIndex) override;

 private:
  Teeth m_teeth;
  std::map<const oxaPolyData*, oxaDWaxupTooth> m_removedTeeth;
  std::unique_ptr<tinyxml2::XMLDocument> m_xml;
  ON_UUID m_id = ON_CreateUuid();
};

/// The mean of the vertices at the ends of the mesh's boundary edges; (0, 0, 0) for a closed mesh.
Point3f meshBoundaryCentre(const CFlatMesh& mesh);

/// The name of a tooth's surface: "DigitalWaxup-11" for quadrant 1, position 1.
QString waxupToothName(ToothKey key);
/// The key that a surface's name ends with; none for another name.
std::optional<ToothKey> waxupToothKey(const QString& name);

/// The wax-up of the document's layer, or null.
oxaDWaxup* getWaxupOnLayer(const oxaDocument& document, int layerIndex);
