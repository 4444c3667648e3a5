# tq_add_test(NAME SOURCES a.cpp [b.cpp] LIBS lib... [LABELS l...] [TIMEOUT s] [UNPRIVILEGED])
# One Qt Test executable per test class, registered with ctest. Widgets run on
# the offscreen platform; the real ffmpeg/ffprobe found at configure time are
# handed to the tests through the environment.
#
# UNPRIVILEGED: the test needs file modes to be obeyed as they are for a user (an unreadable
# file, a read-only folder). When the tests are configured as root, where modes stop nothing,
# such a test runs as the user nobody through setpriv; without setpriv, or in a build folder
# nobody cannot reach, it runs as it is and skips what it cannot prove. Its temporary files
# must then go where nobody may write (/tmp).

execute_process(COMMAND id -u OUTPUT_VARIABLE TQ_CONFIGURE_UID OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
find_program(TQ_SETPRIV setpriv)

function(tq_add_test name)
  cmake_parse_arguments(T "UNPRIVILEGED" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/common)
  set(unprivileged OFF)
  if(T_UNPRIVILEGED AND TQ_CONFIGURE_UID STREQUAL "0" AND TQ_SETPRIV)
    # nobody must reach the executable: not so in a build folder under root's home.
    execute_process(COMMAND ${TQ_SETPRIV} --reuid=65534 --regid=65534 --clear-groups
                            test -x ${CMAKE_CURRENT_BINARY_DIR}
                    RESULT_VARIABLE reach OUTPUT_QUIET ERROR_QUIET)
    if(reach EQUAL 0)
      set(unprivileged ON)
    else()
      message(STATUS "${name}: the user nobody cannot reach ${CMAKE_CURRENT_BINARY_DIR}; "
                     "the test runs as root and skips what file modes cannot prove")
    endif()
  endif()
  if(unprivileged)
    add_test(NAME ${name}
             COMMAND ${TQ_SETPRIV} --reuid=65534 --regid=65534 --clear-groups $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TQ_FFMPEG=${TQ_FFMPEG};TQ_FFPROBE=${TQ_FFPROBE};TQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(unprivileged)
    # root's home and runtime folder are closed to nobody.
    string(APPEND environment ";HOME=/tmp;XDG_RUNTIME_DIR=")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
