# Every folder declares its own target with one of these functions. Folders and sources are found
# by looking, so adding either changes no central list.
include(GoogleTest)

function(tarvelune_add_folders)
  foreach(root IN LISTS ARGN)
    file(GLOB lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
      cmake_path(GET list PARENT_PATH folder)
      add_subdirectory(${folder})
    endforeach()
  endforeach()
endfunction()

# The sources below the current folder, but for those of programs (`main.cpp`, `main/`).
function(_tarvelune_sources result)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       *.cpp *.h *.qrc *.ui)
  list(FILTER sources EXCLUDE REGEX "(^|/)(main\\.cpp$|main/|node_modules/)")
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Ninja runs moc and uic again only for the files it already knows, so a header or form that joins
# a folder after its build folder was made would link without its meta-object or never have its
# `ui_*.h`. When the folder's list of sources changes, the stamp of its code generation goes.
function(_tarvelune_rerun_autogen_on_new_sources target)
  get_target_property(sources ${target} SOURCES)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(before "")
  if(EXISTS ${list_file})
    file(READ ${list_file} before)
  endif()
  if(NOT before STREQUAL "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${sources}")
  endif()
endfunction()

function(_tarvelune_configure target uses_qt)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  if(uses_qt)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON
                                               AUTOGEN_ORIGIN_DEPENDS OFF)
    _tarvelune_rerun_autogen_on_new_sources(${target})
  endif()
endfunction()

# Programs, tests and benchmarks of a sanitizer build carry its settings.
function(_tarvelune_executable target)
  _tarvelune_configure(${target} OFF)
  if(TARGET tl_sanitizer_options)
    target_link_libraries(${target} PRIVATE tl_sanitizer_options)
  endif()
endfunction()

# tarvelune_library(name [PUBLIC targets...] [PRIVATE targets...] [SOURCES further files...])
#
# Others link `tl_<name>`; further build settings go on `tl_<name>_code`. The library is linked
# whole, so that classes which register themselves and Qt resources reach every program.
function(tarvelune_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE;SOURCES")
  _tarvelune_sources(sources)
  add_library(tl_${name}_code STATIC ${sources} ${arg_SOURCES})
  target_link_libraries(tl_${name}_code PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set(src_root ${PROJECT_SOURCE_DIR}/src)
  cmake_path(IS_PREFIX src_root ${CMAKE_CURRENT_SOURCE_DIR} uses_qt)
  _tarvelune_configure(tl_${name}_code ${uses_qt})

  add_library(tl_${name} INTERFACE)
  target_link_libraries(tl_${name} INTERFACE $<LINK_LIBRARY:WHOLE_ARCHIVE,tl_${name}_code>)
endfunction()

# tarvelune_program(name LINK targets...): `bin/<name>` from the folder's main.cpp, part of the
# target `programs`.
add_custom_target(programs)
function(tarvelune_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK")
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  _tarvelune_executable(${name})
  add_dependencies(programs ${name})
endfunction()

# tarvelune_tests(name [QT | OPENGL] [LOCKS resource [LOCKED patterns...]]... LINK targets...):
# `bin/test_<name>`, with the CTest label <name>.
#
# QT runs the tests inside a QApplication with a data root and settings of their own; OPENGL also
# prepares it for VTK's render widgets. LOCKS names what the tests share with other processes on
# the display, such as its clipboard or its one pointer, so that CTest never runs two that hold the
# same at once; with LOCKED (GoogleTest filter patterns, `Suite.*`) only those tests hold it. Each
# LOCKS begins a group of its own: `LOCKS clipboard LOCKED A.* LOCKS pointer LOCKED B.C`. The
# groups name different tests; one named by two holds the lock of the first.
function(tarvelune_tests name)
  # LOCKS and LOCKED repeat, which cmake_parse_arguments does not follow: take them out first.
  set(args)
  set(groups)
  set(keyword)
  foreach(word IN LISTS ARGN)
    if(word STREQUAL "LOCKS" OR word STREQUAL "LOCKED")
      set(keyword ${word})
    elseif(word MATCHES "^(QT|OPENGL|LINK)$")
      set(keyword)
      list(APPEND args ${word})
    elseif(keyword STREQUAL "LOCKS")
      list(APPEND groups ${word})
      set(group_${word})
      set(keyword)
    elseif(keyword STREQUAL "LOCKED")
      if(NOT groups)
        message(FATAL_ERROR "test_${name}: LOCKED before its LOCKS")
      endif()
      list(GET groups -1 resource)
      list(APPEND group_${resource} ${word})
    else()
      list(APPEND args ${word})
    endif()
  endforeach()
  cmake_parse_arguments(arg "QT;OPENGL" "" "LINK" ${args})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "test_${name}: not understood: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_OPENGL)
    set(main tl_test_main_opengl)
  elseif(arg_QT)
    set(main tl_test_main_qt)
  else()
    set(main GTest::gmock_main)
  endif()
  _tarvelune_sources(sources)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${arg_LINK} ${main} tl_test_files GTest::gmock)
  _tarvelune_executable(test_${name})
  # Tests that draw hold the display open between them (tests/support/main/display_keeper.cpp).
  set(fixtures)
  if(arg_OPENGL)
    set(fixtures FIXTURES_REQUIRED display)
  endif()
  # A guard against a hang, not a measure of speed: the journeys take a minute on a quiet machine
  # and several on one that is busy with other work.
  set(timeout 900)
  # A test's waits end before it, so that it can still say what it waited for.
  set(limit ENVIRONMENT TARVELUNE_TEST_LIMIT=${timeout})
  set(discovery test_${name} TEST_PREFIX ${name}. NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST
                DISCOVERY_TIMEOUT 60)
  # A lock without LOCKED is held by every test of the binary.
  set(whole)
  set(taken)
  foreach(resource IN LISTS groups)
    if(NOT group_${resource})
      list(APPEND whole ${resource})
    endif()
  endforeach()
  foreach(resource IN LISTS groups)
    if(NOT group_${resource})
      continue()
    endif()
    list(JOIN group_${resource} ":" filter)
    if(taken)
      list(JOIN taken ":" before)
      string(APPEND filter "-${before}")
    endif()
    set(held ${resource} ${whole})
    gtest_discover_tests(${discovery} TEST_FILTER "${filter}"
                         PROPERTIES LABELS ${name} TIMEOUT ${timeout} ${limit} ${fixtures}
                                    RESOURCE_LOCK "${held}")
    list(APPEND taken ${group_${resource}})
  endforeach()
  set(locked ${fixtures})
  if(whole)
    list(APPEND locked RESOURCE_LOCK "${whole}")
  endif()
  if(taken)
    list(JOIN taken ":" filter)
    gtest_discover_tests(${discovery} TEST_FILTER "-${filter}"
                         PROPERTIES LABELS ${name} TIMEOUT ${timeout} ${limit} ${locked})
  else()
    gtest_discover_tests(${discovery} PROPERTIES LABELS ${name} TIMEOUT ${timeout} ${limit} ${locked})
  endif()
endfunction()

# tarvelune_bench(name LINK targets...): `bin/bench_<name>`, part of the target `benchmarks`.
add_custom_target(benchmarks)
function(tarvelune_bench name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK")
  _tarvelune_sources(sources)
  add_executable(bench_${name} ${sources})
  target_link_libraries(bench_${name} PRIVATE ${arg_LINK} tl_bench_main)
  _tarvelune_executable(bench_${name})
  add_dependencies(benchmarks bench_${name})
endfunction()
