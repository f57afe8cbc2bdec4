/*
 * Works out what role an object plays in the plan, mostly by comparing its name with fixed names
 * or name parts. Names that depend on the jaw are built from the session's current jaw, so the
 * answer for one object can change when the jaw does. Implant bodies are the exception and are
 * found through the object that embeds them. The kind names, the step filter and the searches
 * further down build on these tests, so a changed name pattern reaches them as well.
 */
#include "planning/case/object_kinds.h"

#include <QCoreApplication>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/dental/object_names.h"

namespace {

// Exists only to give tr() the translation context "Object"; with another context the existing
// translations would no longer be found.
class Object {
  Q_DECLARE_TR_FUNCTIONS(Object)
};

QString nameOf(const ON_Object* object) { return getObjectUserDataNameW(object); }

QString brickName(const CaseSession& session) {
  return getLegoObjectName(session.currentJaw(), session.document().account().edition);
}

}  // namespace

// forJaw() is asked with true for the upper jaw, so kNoJaw (2) yields the upper jaw's name here
// and in the functions below.
QString getModelObjectName(int jaw) { return kModelScanNames.forJaw(jaw != kLowerJaw); }
QString getWaxupObjectName(int jaw) { return kWaxupNames.forJaw(jaw != kLowerJaw); }
QString getStentObjectName(int jaw) { return kStentNames.forJaw(jaw != kLowerJaw); }
QString getTemplateObjectName(int jaw) { return kTemplateScanNames.forJaw(jaw != kLowerJaw); }
// In the Faltrum edition one name serves both jaws and `jaw` has no effect.
QString getLegoObjectName(int jaw, Edition edition) {
  return edition.isFaltrumEdition() ? kFaltrumReferenceName
                                    : kReferenceBrickNames.forJaw(jaw != kLowerJaw);
}

bool isModel(const CaseSession& session, const ON_Object* object) {
  return nameOf(object) == getModelObjectName(session.currentJaw());
}
bool isWaxup(const CaseSession& session, const ON_Object* object) {
  return nameOf(object) == getWaxupObjectName(session.currentJaw());
}
bool isStent(const CaseSession& session, const ON_Object* object) {
  return nameOf(object) == getStentObjectName(session.currentJaw());
}
bool isTemplate(const CaseSession& session, const ON_Object* object) {
  return nameOf(object) == getTemplateObjectName(session.currentJaw());
}
bool isLegoBrick(const CaseSession& session, const ON_Object* object) {
  return nameOf(object) == brickName(session);
}

// Rules out only names marked for the opposite jaw. With jaw 0 a "SafetyPin" name containing
// "LowerJaw" fails, while one that names no jaw passes for both. If the session has no jaw either,
// neither exclusion applies and every marker or pin passes.
bool isReferenceObject(const CaseSession& session, const ON_Object* object, int jaw) {
  const QString name = nameOf(object);
  if (!name.contains("ReferenceMarker") && !name.contains("SafetyPin")) return false;
  if (jaw == kNoJaw) jaw = session.currentJaw();
  return !(jaw == kUpperJaw && name.contains("LowerJaw")) &&
         !(jaw == kLowerJaw && name.contains("UpperJaw"));
}

// Walks the objects of the current version on each call, so it costs more than the name tests. The
// body of an implant in another version gives false.
bool isImplant(const CaseSession& session, const ON_Object* object) {
  // Implants are the objects that embed a body other than themselves; notes embed their marker.
  return object && std::ranges::any_of(session.model().objectsOf<ON_Object>(Scope::CurrentVersion),
                                       [object](ON_Object* owner) {
                                         // A plain mesh can be its own body, hence the first test.
                                         // Being shared by versions is what sets a note apart from
                                         // an implant.
                                         return owner != object && bodyMeshOf(owner) == object &&
                                                !CaseObject::of(owner)->isSharedByVersions();
                                       });
}

bool isDigitalWaxup(const ON_Object* object) { return nameOf(object).contains("DigitalWaxup"); }
bool isDesignVolume(const ON_Object* object) { return nameOf(object).startsWith("DesignVolume"); }
bool isNoteMarker(const ON_Object* object) { return nameOf(object).contains("NoteMarker"); }
// Also true for names that begin with "ScanAbutments", since they contain "Abutment"; a caller
// that must tell them apart needs isScanAbutments() as well.
bool isAbutment(const ON_Object* object) { return nameOf(object).contains("Abutment"); }
bool isScanAbutments(const ON_Object* object) { return nameOf(object).startsWith("ScanAbutments"); }
bool isCheckSurface(const ON_Object* object) { return nameOf(object) == "CheckSurface-1"; }
bool isCheckObject(const ON_Object* object) {
  return nameOf(object) == "CheckPin" || nameOf(object) == "CheckImplant";
}
// Analysis surfaces share the prefix and must be excluded: "VCSurface-1" passes,
// "VCSurface-Analyse-1" passes only the test below.
bool isVCSurface(const ON_Object* object) {
  return nameOf(object).startsWith("VCSurface") && !nameOf(object).contains("VCSurface-Analyse");
}
bool isVCSurfaceAnalyse(const ON_Object* object) {
  return nameOf(object).startsWith("VCSurface-Analyse");
}

bool isObjectOfActiveStep(const CaseSession& session, const ON_Object* object) {
  using enum oxaGuiCommand;
  // Steps without a case here have no objects of their own, so the answer is false for everything.
  switch (session.document().stepBar().getActiveCommand()) {
    case Implants:
      return isImplant(session, object);
    case Reference:
      return isLegoBrick(session, object) || isReferenceObject(session, object);
    case Check:
      return isCheckSurface(object);
    case VCSurfaces:
      return isVCSurface(object);
    case PRWaxup:
      return isWaxup(session, object);
    case PRTemplate:
      return isTemplate(session, object);
    case PRCommon:
      return isModel(session, object);
    default:
      return false;
  }
}

QString getObjectKindName(const CaseSession& session, const ON_Object* object, bool capitalised) {
  // The first match decides. The implant test comes after several name tests, which spares those
  // objects the walk through the model.
  if (isLegoBrick(session, object)) {
    if (session.document().account().edition.isFaltrumEdition()) {
      return capitalised ? Object::tr("Reference") : Object::tr("reference");
    }
    return capitalised ? Object::tr("Brick") : Object::tr("brick");
  }
  if (isWaxup(session, object)) return capitalised ? Object::tr("Wax up") : Object::tr("wax up");
  if (isModel(session, object)) return capitalised ? Object::tr("Model") : Object::tr("model");
  // Reference markers are called safety pins too. One marked for the other jaw does not match here
  // and goes on to the tests below.
  if (isReferenceObject(session, object))
    return capitalised ? Object::tr("Safety Pin") : Object::tr("safety pin");
  if (isImplant(session, object))
    return capitalised ? Object::tr("Implant") : Object::tr("implant");
  // Returns the object's own name, which carries its number, untranslated and whatever
  // `capitalised` says.
  if (isVCSurface(object)) return nameOf(object);
  if (isTemplate(session, object) || isCheckSurface(object) || isStent(session, object)) {
    return capitalised ? Object::tr("Template") : Object::tr("template");
  }
  if (isNoteMarker(object)) return capitalised ? Object::tr("Note") : Object::tr("note");
  return {};
}

// Any surface with "Check" in its name counts: the check surface as well as check pins and check
// implants.
bool hasCheckObjects(const CaseSession& session) {
  return std::ranges::any_of(
      session.model().getPolyDataList(Scope::CurrentVersion),
      [](const oxaPolyData* surface) { return nameOf(surface).contains("Check"); });
}
bool hasJawModel(const CaseSession& session) {
  return session.findObjectByName(getModelObjectName(session.currentJaw()));
}
bool hasJawStent(const CaseSession& session) {
  return session.findObjectByName(getStentObjectName(session.currentJaw()));
}
bool hasJawTemplate(const CaseSession& session) {
  return session.findObjectByName(getTemplateObjectName(session.currentJaw()));
}
bool hasJawWaxup(const CaseSession& session) {
  return session.findObjectByName(getWaxupObjectName(session.currentJaw()));
}
bool hasJawBrick(const CaseSession& session) {
  return session.findObjectByName(brickName(session));
}
bool hasDesignVolume(const CaseSession& session) {
  return session.model().findObjectByName("DesignVolume");
}

// `surfaces` is a local list of pointers, so erasing from it leaves the model untouched and keeps
// the model's order.
std::vector<oxaPolyData*> collectVCSurfaces(const CaseSession& session, bool analysis) {
  auto surfaces = session.model().getPolyDataList(Scope::CurrentVersion);
  std::erase_if(surfaces, std::not_fn(analysis ? isVCSurfaceAnalyse : isVCSurface));
  return surfaces;
}

// Analysis surfaces are not searched, so one with the same number is never returned; among equal
// numbers the first wins.
oxaPolyData* findVCSurface(const CaseSession& session, int number) {
  for (oxaPolyData* surface : collectVCSurfaces(session, false)) {
    if (getObjectUserDataNumber(surface) == number) return surface;
  }
  return nullptr;
}

oxaImplant* findImplantOfBody(const oxaDocument& model, const oxaPolyData* surface) {
  if (!surface) return nullptr;
  // The body is a member of the implant, so it is matched by address: a copy of the mesh, however
  // equal, finds nothing. Other versions are searched too, unlike in isImplant().
  for (oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::AllVersions))
    if (&implant->mesh == surface) return implant;
  return nullptr;
}

// Goes by the name alone and not by the running edition, so it finds the body where isLegoBrick()
// would look for a brick name.
oxaPolyData* findEditionReference(const oxaDocument& model) {
  for (oxaPolyData* object : model.getPolyDataList(Scope::CurrentVersion))
    if (getObjectUserDataNameW(object).contains("FaltrumReference")) return object;
  return nullptr;
}
