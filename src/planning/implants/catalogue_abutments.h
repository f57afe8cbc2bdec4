#pragma once

#include <QColor>
#include <memory>
#include <string>

class CFlatMesh;
class CTarveluneDoc;
class oxaImplant;
class oxaPolyData;
class vtkPolyData;

/// The catalogue abutments of the implants, their add-ons and their scan bodies: surfaces of the
/// case of their own, named after the implant's and the abutment's order codes (the scan body
/// "ScanBody") and marked with the implant's id, so that an implant finds its own again after the
/// case was reopened. An implant has at most one of each; every build replaces the one before.
///
/// A catalogue that has no mesh for the abutment takes the surface away but leaves the implant's
/// choice alone: the order codes stay, and the abutment comes back with a catalogue that has it.
class CatalogueAbutments {
 public:
  explicit CatalogueAbutments(CTarveluneDoc& doc) : m_doc(doc) {}

  /// (Re)builds the abutment and, when the catalogue lists the implant's add-on for it, the
  /// add-on. False only without an implant.
  bool buildAbutment(oxaImplant* implant);
  /// False without an implant or without an add-on order code.
  bool buildAbutmentAddOn(oxaImplant* implant);
  /// Removes abutment and add-on and clears the implant's abutment data. True when there was an
  /// abutment surface.
  bool removeAbutment(oxaImplant* implant);
  /// Removes the add-on and clears its order code. True when there was an add-on surface.
  bool removeAbutmentAddOn(oxaImplant* implant);
  /// Shows the implant's scan body where it sits, shown as the display's switch says, or takes its
  /// surface away when the implant has no body or no mesh for it. A reopened case keeps the
  /// surface of the body it names.
  void buildScanBody(oxaImplant& implant);
  /// The implant's scan-body surface, or null.
  oxaPolyData* findScanBodyObject(const oxaImplant& implant) const;
  /// Shows or hides the scan bodies of the current version.
  void setShowScanBodies(bool show);

  /// Takes its surfaces out of the case, leaving the implant as it is: it is going itself.
  void removeObjectsOf(const oxaImplant& implant);
  /// Shows or hides the add-ons of the current version's implants and keeps the choice for those
  /// built later.
  void setShowAbutmentAddOn(bool show);

  /// The add-on's mesh, read from the catalogue, and its placement text; null when the abutment
  /// lists no add-on of that code.
  static std::unique_ptr<CFlatMesh> findAbutmentAddOnMesh(const std::string& abutmentCode,
                                                          const std::string& addOnCode,
                                                          std::string& transformation);

  /// Puts the implant's abutment, add-on and scan body where the implant is now. They do not
  /// become active:
  /// the implant stays the object being worked on.
  void placeAtImplant(const oxaImplant& implant);

  /// The implant's abutment surface, or null.
  oxaPolyData* findAnchorPolyDataOf(const oxaImplant& implant) const;
  /// The implant's add-on surface, or null.
  oxaPolyData* findAnchorPolyData(const oxaImplant& implant) const;

  /// The catalogue's colour text "r,g,b" where it has three parts, each part that is not empty
  /// replacing that of (200, 200, 1); any other text gives the implant's own colour.
  static QColor abutmentColor(const oxaImplant& implant);

 private:
  oxaPolyData* findObject(const oxaImplant& implant, const char* kind) const;
  oxaPolyData* addObject(oxaImplant& implant, vtkPolyData* mesh, const QString& name,
                         const char* kind, const QColor& color);
  bool removeObject(const oxaImplant& implant, const char* kind);

  CTarveluneDoc& m_doc;
  /// While set, the implant's notices of its own changes come from here and start no build.
  bool m_busy = false;

  friend class ImplantPlanner;
};
