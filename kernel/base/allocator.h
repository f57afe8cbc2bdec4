#pragma once

/// Sets the C library's allocator for this program's pattern of work: the program's and the
/// benchmarks' `main` call it first, before any thread starts. Does nothing where the C library
/// is not glibc.
///
/// The meshes' computations allocate arrays of tens of megabytes on many threads, free them and
/// allocate them again, boolean after boolean. With glibc's defaults most of that memory goes back
/// to the system and returns page by page, each 4 KB a page fault: a fifth of a boolean's time.
void tuneAllocator();
