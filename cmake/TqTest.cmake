# tq_add_test(NAME SOURCES a.cpp [b.cpp] LIBS lib... [LABELS l...] [TIMEOUT s])
# One Qt Test executable per test class, registered with ctest. Widgets run on
# the offscreen platform; the real ffmpeg/ffprobe found at configure time are
# handed to the tests through the environment.
function(tq_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/common)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TQ_FFMPEG=${TQ_FFMPEG};TQ_FFPROBE=${TQ_FFPROBE};TQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
