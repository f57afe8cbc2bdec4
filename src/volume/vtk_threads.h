#pragma once

/// Starts the threads of VTK's parallel loops, all at once, for the whole run; where none can
/// start, the loops run on their callers' threads from then on. Before any case is open: once
/// some run, one that cannot start would end the program from a thread of the loops' own.
void startVtkThreads();
