# Warnings, floating-point rules and the optional sanitizer build.
option(K72_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_compile_options(-Wall -Wextra
  # Colour arithmetic must give the same bits on every machine: no fused
  # multiply-add contraction, baseline x86-64 code only.
  -ffp-contract=off)

option(K72_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
# The fuzz targets are libFuzzer programs only with clang; otherwise each is
# built as a replay of its inputs.
if(K72_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(K72_FUZZ_BUILD ON)
else()
  set(K72_FUZZ_BUILD OFF)
endif()

if(K72_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Test programs (the GoogleTest programs, their helper programs and the fuzz
# targets) land in their own folder, apart from the programs in bin/.
set(K72_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/test-bin)

# k72_test_program(TARGET...) - puts programs that only tests run into the
# test folder.
function(k72_test_program)
  set_target_properties(${ARGN} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${K72_TEST_BIN_DIR})
endfunction()

# k72_add_test(NAME SOURCES... [LIBS libs...] [TIME_SCALE factor])
# A GoogleTest program whose cases CTest lists when the tests run. With
# TIME_SCALE the cases run with the platform clock scaled by that factor
# (K72_TIME_SCALE), so that the printer protocol's long waits pass quickly.
function(k72_add_test name)
  cmake_parse_arguments(T "" "TIME_SCALE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  k72_test_program(${name})
  set(properties ENVIRONMENT "K72_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(T_TIME_SCALE)
    list(APPEND properties ENVIRONMENT_MODIFICATION "K72_TIME_SCALE=set:${T_TIME_SCALE}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# k72_dll(NAME SOURCES...) - a shared object loaded by path at run time, with
# only its contract entry points visible.
function(k72_dll name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# k72_libfuzzer(TARGET) - makes a program a libFuzzer target, checked by the
# sanitizers (its source sees K72_LIBFUZZER).
function(k72_libfuzzer target)
  target_compile_definitions(${target} PRIVATE K72_LIBFUZZER)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
