# What the Windows build needs beyond the shared CMake files. Included from
# the root CMakeLists.txt when building for Windows.
#
# No ICU: collation is the system's own (src/wordlist/win). Qt for mingw is
# not on this machine, so a cross build has no window; the help channel's
# Qt-free core is built on its own (src/help/win).

# Windows has no Qt-free GoogleTest package for mingw: build it from the
# sources Debian ships (package googletest), or from ORVEL_GTEST_SOURCE_DIR.
if(ORVEL_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    set(ORVEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
    if(NOT EXISTS ${ORVEL_GTEST_SOURCE_DIR}/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest sources not found at ${ORVEL_GTEST_SOURCE_DIR}")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ORVEL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(ORVEL_GTEST_FROM_SOURCE ON)
  endif()
endif()

# The manifest and the MAINICON icon of src/main/pictures, for any program.
function(orvel_add_windows_resources target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/main/pictures/orvelwords.rc)
endfunction()
