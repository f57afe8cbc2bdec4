set(TARVELUNE_SANITIZERS "" CACHE STRING "Value of -fsanitize=, empty for none")

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# Qt wants position-independent code. The exact predicates rely on every product being rounded,
# so nothing may be fused.
add_compile_options(-Wall -Wextra -fPIC -fno-semantic-interposition -ffp-contract=off)

if(TARVELUNE_SANITIZERS)
  add_compile_options(-fsanitize=${TARVELUNE_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -UNDEBUG)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${TARVELUNE_SANITIZERS})
  # Every program and test links it: the settings and the suppressions of known library noise.
  add_library(tl_sanitizer_options OBJECT cmake/sanitizers/default_options.cpp)
  target_compile_definitions(tl_sanitizer_options
                             PRIVATE TARVELUNE_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/cmake/sanitizers")
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

# With paths made relative, all checkouts share one cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
endif()
