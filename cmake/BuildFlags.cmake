# orvel::build_flags: the compiler's and the linker's options of every target
# this project builds. Each library, program, test, fuzz target, benchmark and
# tool links it PRIVATE, so that nothing is set for a whole folder: a project
# added from outside (GoogleTest from source, cmake/Windows.cmake) gets only
# what it is given by name. Included from the root CMakeLists.txt after the
# options it reads.
add_library(orvel_build_flags INTERFACE)
add_library(orvel::build_flags ALIAS orvel_build_flags)

target_compile_options(orvel_build_flags INTERFACE -Wall -Wextra)
if(ORVEL_WERROR)
  target_compile_options(orvel_build_flags INTERFACE -Werror)
endif()
if(NOT ORVEL_SIMD)
  target_compile_definitions(orvel_build_flags INTERFACE ORVEL_PORTABLE_SCAN)
endif()
if(ORVEL_SANITIZE)
  target_compile_options(orvel_build_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(orvel_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(ORVEL_BUILD_FUZZ)
  # Everything is instrumented for coverage; only the fuzz targets link
  # libFuzzer (fuzz/CMakeLists.txt).
  target_compile_options(orvel_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(orvel_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# orvel_check_build_flags(): stops the configure when a target that compiles
# code, in this folder or below, does not link orvel::build_flags: a new
# library or test would otherwise build without the warnings and the
# sanitizers, and nothing would say so. Called at the end of the root
# CMakeLists.txt.
function(orvel_check_build_flags)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(imported ${target} IMPORTED)
      if(imported OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT libraries OR NOT "orvel::build_flags" IN_LIST libraries)
        message(FATAL_ERROR "${target} (${folder}) does not link orvel::build_flags PRIVATE")
      endif()
    endforeach()
  endwhile()
endfunction()
