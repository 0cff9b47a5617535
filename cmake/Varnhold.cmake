# Helpers shared by every subsystem's CMakeLists.

# The environment every test runs in: no display, no sound card, software GL.
# llvmpipe draws on the calling thread: its worker threads ending at exit race
# with the leak checker, which then crashes now and again. No session message
# bus: with an X display and none named, the bus library forks a launcher of
# its own, and that half-made process crashes the leak checker at its exit.
# The sanitizer's record of the thread-local blocks of loaded libraries (kept
# through __tls_get_addr) at times holds a bogus range for the main thread once
# the GL and X libraries are loaded ("Scanning DTLS range 0x176a-0x180000286c"),
# and the leak checker's tracer then crashes scanning it at exit: that record
# is not kept. Static thread-local storage is scanned as before.
set(VARNHOLD_TEST_ENV
  "DBUS_SESSION_BUS_ADDRESS=disabled:"
  "SDL_VIDEODRIVER=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "LIBGL_ALWAYS_SOFTWARE=1"
  "GALLIUM_DRIVER=llvmpipe"
  "LP_NUM_THREADS=0"
  "MESA_SHADER_CACHE_DISABLE=true"
  "VARNHOLD_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
# Every test command starts through this launcher (see the script).
set(VARNHOLD_TEST_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/run_test.sh")

# varnhold_library(NAME <target> [DEPS <libs>...] [EXCLUDE <files>...])
# One static library from every .cpp in the calling folder (recursively, but
# not below a folder that has a CMakeLists.txt of its own).
function(varnhold_library)
  cmake_parse_arguments(VL "" "NAME" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(kept)
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    get_filename_component(reldir ${rel} DIRECTORY)
    set(skip FALSE)
    while(reldir)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${reldir}/CMakeLists.txt)
        set(skip TRUE)
      endif()
      get_filename_component(reldir ${reldir} DIRECTORY)
    endwhile()
    if(rel IN_LIST VL_EXCLUDE)
      set(skip TRUE)
    endif()
    if(NOT skip)
      list(APPEND kept ${src})
    endif()
  endforeach()
  if(kept)
    add_library(${VL_NAME} STATIC ${kept})
    set(scope PUBLIC)
  else()
    # No code in the folder yet: an interface target keeps the dependents linking.
    add_library(${VL_NAME} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${VL_NAME} ${scope} ${CMAKE_SOURCE_DIR})
  if(VL_DEPS)
    target_link_libraries(${VL_NAME} ${scope} ${VL_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VARNHOLD_ALL_LIBS ${VL_NAME})
endfunction()

# Test programs that run the real program (the built varnhold, the scripted
# sessions, the network namespaces, an X server of their own, every sample
# mission flown) carry the label "program": the release build runs these
# too (see build.sh), so what a player runs is what is tested.
set(VARNHOLD_PROGRAM_TEST_REGEX "_(ns|xvfb)_test$|^(app|editor)_[a-z_]*session_test$")
set(VARNHOLD_PROGRAM_TESTS app_program_test app_application_test app_network_start_test app_every_mission_test
    app_slot_report_test data_set_game_run_test)
# Programs whose every case starts the game in a process of its own and
# runs for minutes: a run of all the cases again in one process would find
# nothing the separate cases do not, and would take the sum of their times.
set(VARNHOLD_NO_WHOLE_RUN app_every_mission_test app_game_session_test app_mode_session_test data_set_game_run_test)

# varnhold_test(<name> SOURCES <files>... [LIBS <libs>...])
function(varnhold_test name)
  cmake_parse_arguments(VT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${VT_SOURCES})
  target_link_libraries(${name} PRIVATE ${VT_LIBS} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # The environment goes in through `cmake -E env` as the test's launcher, so
  # discovery and every test case see all of it (a list-valued ENVIRONMENT
  # property does not survive gtest_discover_tests).
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${VARNHOLD_TEST_LAUNCHER};${CMAKE_COMMAND};-E;env;${VARNHOLD_TEST_ENV}")
  set(labels)
  if(name MATCHES "${VARNHOLD_PROGRAM_TEST_REGEX}" OR name IN_LIST VARNHOLD_PROGRAM_TESTS)
    set(labels program)
  endif()
  if(labels)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${labels}")
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()
  if(name IN_LIST VARNHOLD_NO_WHOLE_RUN)
    return()
  endif()
  # The whole program once more in one process, every case after the other,
  # so that a case that leans on state an earlier one left shows up.
  add_test(NAME ${name}.whole
    COMMAND ${VARNHOLD_TEST_LAUNCHER} ${CMAKE_COMMAND} -E env ${VARNHOLD_TEST_ENV} $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name}.whole PROPERTIES LABELS "whole;${labels}")
endfunction()

# varnhold_tests_in_folder([PREFIX <name>] LIBS <libs>...): every *_test.cpp
# in the calling folder becomes a test program of its own, named
# <prefix>_<file>; the prefix is the folder's name unless given.
function(varnhold_tests_in_folder)
  cmake_parse_arguments(VT "" "PREFIX" "LIBS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(VT_PREFIX)
    set(folder ${VT_PREFIX})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    varnhold_test(${folder}_${base} SOURCES ${src} LIBS ${VT_LIBS})
  endforeach()
endfunction()
