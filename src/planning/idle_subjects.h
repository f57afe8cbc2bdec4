#pragma once

/// The subject that is attached, or else the interface's own idle bodies, which stand for a case
/// or a window that has no such thing. The interface keeps no state of its own.
template <class Interface>
Interface& orIdle(Interface* attached) {
  static Interface idle;
  return attached ? *attached : idle;
}
