#pragma once

#include <QString>
#include <vector>

#include "support/settings/edition.h"

class CaseSession;
class ON_Object;
class oxaDocument;
class oxaImplant;
class oxaPolyData;

// An object's role is its name. Every test is false for null, and those that take the session mean
// the current jaw and version.

/// Any number but 1 stands for the upper jaw.
QString getModelObjectName(int jaw);
QString getWaxupObjectName(int jaw);
QString getStentObjectName(int jaw);
QString getTemplateObjectName(int jaw);
QString getLegoObjectName(int jaw, Edition edition);

bool isModel(const CaseSession& session, const ON_Object* object);
bool isWaxup(const CaseSession& session, const ON_Object* object);
bool isStent(const CaseSession& session, const ON_Object* object);
bool isTemplate(const CaseSession& session, const ON_Object* object);
bool isLegoBrick(const CaseSession& session, const ON_Object* object);
/// A reference marker or safety pin that is not marked for the other jaw; 2 is the current jaw.
bool isReferenceObject(const CaseSession& session, const ON_Object* object, int jaw = 2);
/// Whether the object is the body of an implant.
bool isImplant(const CaseSession& session, const ON_Object* object);

bool isDigitalWaxup(const ON_Object* object);
bool isDesignVolume(const ON_Object* object);
bool isNoteMarker(const ON_Object* object);
bool isAbutment(const ON_Object* object);
bool isScanAbutments(const ON_Object* object);
bool isCheckSurface(const ON_Object* object);
bool isCheckObject(const ON_Object* object);
bool isVCSurface(const ON_Object* object);
bool isVCSurfaceAnalyse(const ON_Object* object);

/// Whether the step that is open works on this kind of object.
bool isObjectOfActiveStep(const CaseSession& session, const ON_Object* object);
/// The kind as messages call it; empty for an object of no such kind.
QString getObjectKindName(const CaseSession& session, const ON_Object* object, bool capitalised);

bool hasCheckObjects(const CaseSession& session);
bool hasJawModel(const CaseSession& session);
bool hasJawStent(const CaseSession& session);
bool hasJawTemplate(const CaseSession& session);
bool hasJawWaxup(const CaseSession& session);
bool hasJawBrick(const CaseSession& session);
bool hasDesignVolume(const CaseSession& session);

std::vector<oxaPolyData*> collectVCSurfaces(const CaseSession& session, bool analysis);
oxaPolyData* findVCSurface(const CaseSession& session, int number);

/// The implant, of any version, whose body this surface is; null for none.
oxaImplant* findImplantOfBody(const oxaDocument& model, const oxaPolyData* surface);
/// The partner edition's reference body in the current version; null for none.
oxaPolyData* findEditionReference(const oxaDocument& model);
