# ovix_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS threads gui ...])
# A GoogleTest executable whose cases are registered with CTest one by one.
# Label "threads": also run under ThreadSanitizer in CI. Label "gui": needs Qt (offscreen).
# Label "alsa": through a real ALSA backend (file PCM), which reads buffers the renderer may
# write by design; threaded, but kept out of the TSan pass.
set(OVIX_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(OVIX_CORPUS_DIR ${CMAKE_SOURCE_DIR}/../shared/corpus CACHE PATH "Real tunes and LZH files (tests skip when absent)")

function(ovix_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main ovix_warnings)
  target_compile_definitions(${T_NAME} PRIVATE
    OVIX_SOURCE_DIR="${OVIX_SOURCE_DIR}" OVIX_CORPUS_DIR="${OVIX_CORPUS_DIR}"
    OVIX_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()

# ovix_add_bench(NAME name SOURCES ... LIBS ...): a Google Benchmark program in build/bench/.
function(ovix_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main ovix_warnings)
  target_compile_definitions(${B_NAME} PRIVATE OVIX_SOURCE_DIR="${OVIX_SOURCE_DIR}" OVIX_CORPUS_DIR="${OVIX_CORPUS_DIR}")
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# ovix_add_fuzz(NAME name SOURCES ... LIBS ... [SEEDS dir]): a libFuzzer target in build/fuzz/,
# built only with OVIX_FUZZ=ON and clang. scripts/fuzz.sh runs every target for a bounded time,
# starting from the seed folder fuzz/seeds/<name>/ when it exists.
function(ovix_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} ovix_warnings)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
