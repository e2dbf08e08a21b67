include(GoogleTest)

# Lets `target` and its users include the folder's headers as "<prefix>/…", and nothing else of the tree. A module
# therefore sees only the modules that it links, and an include against the module order does not compile.
function(cavuno_expose_headers target scope folder prefix)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  cmake_path(GET prefix PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${root}/${prefix} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# cavuno_library(<name> <folder> [FLAT] [PUBLIC <library>…] [PRIVATE <library>…])
# A static library of the sources in the folder and, unless FLAT, below it. A main.cpp belongs to a program instead.
function(cavuno_library name folder)
  cmake_parse_arguments(arg "FLAT" "" "PUBLIC;PRIVATE" ${ARGN})
  if(arg_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    add_library(${name} INTERFACE)
    cavuno_expose_headers(${name} INTERFACE ${folder} ${folder})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  cavuno_expose_headers(${name} PUBLIC ${folder} ${folder})
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  if(CAVUNO_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# cavuno_tests(<folder> <library>…)
# One test program for the folder and one for each folder below it: WimbraKit/Protocol gives WimbraKitProtocolTests.
# Each program's tests carry its name as their CTest label.
function(cavuno_tests folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/*.cpp)
  foreach(source IN LISTS sources)
    cmake_path(GET source PARENT_PATH parent)
    string(REPLACE "/" "" name ${parent}Tests)
    if(NOT TARGET ${name})
      add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/sanitizers/LeakSuppressions.cpp)
      target_link_libraries(${name} PRIVATE ${ARGN} TestSupport GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                           PROPERTIES TIMEOUT 180 LABELS ${name}
                           ENVIRONMENT TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/thread.supp)
    endif()
    target_sources(${name} PRIVATE ${source})
  endforeach()
endfunction()

# cavuno_fuzzer(<name> <library>…)
# The libFuzzer target <name>.cpp. As a test it replays fuzz/corpus/<name>, where inputs that once found a fault are
# kept, and then explores for a few seconds.
function(cavuno_fuzzer name)
  add_executable(${name} ${name}.cpp ${PROJECT_SOURCE_DIR}/tests/sanitizers/LeakSuppressions.cpp)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(MAKE_DIRECTORY ${found})
  file(GLOB kept LIST_DIRECTORIES true CONFIGURE_DEPENDS corpus/${name})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=5 -verbosity=0 ${found} ${kept})
  set_tests_properties(${name} PROPERTIES TIMEOUT 180 LABELS fuzz)
endfunction()

# cavuno_benchmark(<name> <library>…): the Google Benchmark program <name>.cpp.
function(cavuno_benchmark name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} TestSupport benchmark::benchmark_main)
endfunction()
