#pragma once

class oxaDocument;

/// The abutments, add-ons and scan bodies of implants name their implant by id. A version copied
/// by an earlier build kept parts that name the implants of the version it was copied from, so
/// that its own implants found none and were given a second one. Each part that names an implant
/// of another version is given the implant of that tooth in its own version, and of two parts of
/// one kind on one implant of a version the later goes. Returns how many parts went.
int relinkImplantParts(oxaDocument& model);
