# lumora_test(NAME SOURCES ... LIBS ...): one GoogleTest binary, each case a
# ctest test. Widget tests run offscreen; every test gets a private Windows
# directory so that no test touches the user's configuration.
function(lumora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    LUMORA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    LUMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Test listing runs right after the build; the executor makes it (and the
  # tests) start offscreen, so no display is ever needed.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "/usr/bin/env;QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMORA_BINARY_DIR=${CMAKE_BINARY_DIR}"
               TIMEOUT 300)
endfunction()

# Logic libraries are plain C++: they see src/ and nothing of Qt.
function(lumora_logic_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endfunction()
