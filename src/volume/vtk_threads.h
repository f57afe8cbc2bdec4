#pragma once

/// Starts the threads of VTK's parallel loops, one by one, for the whole run; where some cannot
/// start, the loops run on those that did from then on, and on their callers' threads where none
/// did. As the program starts, before any loop: one that cannot start once some run ends the
/// program from a thread of the loops' own.
void startVtkThreads();
