# Warnings for every target of ours; -Werror in CI.
add_library(ovix_warnings INTERFACE)
target_compile_options(ovix_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
 $<$<BOOL:${OVIX_WERROR}>:-Werror>)

if(OVIX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(OVIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT OVIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "OVIX_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(OVIX_FUZZ)
  # Coverage for the libraries the fuzz targets link; the targets add -fsanitize=fuzzer.
  # Undefined behaviour aborts the run as a crash, whatever UBSAN_OPTIONS says.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

# Adds the CMakeLists.txt of every direct subfolder that has one.
function(ovix_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
