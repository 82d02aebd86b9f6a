# What the Windows build needs beyond the shared CMake files. Included from
# the root CMakeLists.txt when building for Windows.
#
# No ICU: collation is the system's own (src/wordlist/order/win). The window needs
# Qt for Windows: scripts/qt-windows builds it from Debian's source and
# scripts/test-windows finds it through Qt's own qt.toolchain.cmake with this
# project's toolchain chained in. Without it the cross build has no window;
# the help channel's Qt-free core (src/help) is built all the same.

# Where the DLLs of the compiler's runtime lie (libstdc++, libgcc,
# libwinpthread), which the Qt DLLs import: colon-separated, for wine-run.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_runtime "${libgcc}" DIRECTORY)
set(ORVEL_MINGW_RUNTIME_PATH "${gcc_runtime}:/usr/${ORVEL_MINGW_TRIPLET}/lib")

if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(ORVEL_HOST_DRIVE "Z:")  # under wine the host's root is drive Z:
endif()

# The host's rcc (Debian's) compresses with zstd, which a Qt for Windows built
# without zstd cannot read.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_AUTORCC_OPTIONS --no-zstd)
endif()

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
    add_subdirectory(${ORVEL_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Built with this project's warnings, as the tests that include it are.
    target_link_libraries(gtest PRIVATE orvel::build_flags)
    target_link_libraries(gtest_main PRIVATE orvel::build_flags)
    set(ORVEL_GTEST_FROM_SOURCE ON)
  endif()
endif()

# The publisher, as the programs' version information and the installer name it.
set(ORVEL_PUBLISHER "Orvelwords developers")

# orvel_add_windows_resources(TARGET DESCRIPTION): the program icon MAINICON
# (src/main/pictures/mainicon.ico), the manifest (common controls 6, as the
# invoking user, per-monitor resolution aware, Windows 10 and 11) and the
# version information (the project's version, the product, DESCRIPTION and
# the publisher), written into the build folder for TARGET.
function(orvel_add_windows_resources target description)
  set(ORVEL_RC_NAME ${target})
  set(ORVEL_RC_DESCRIPTION "${description}")
  set(ORVEL_RC_ICON ${PROJECT_SOURCE_DIR}/src/main/pictures/mainicon.ico)
  set(ORVEL_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows.manifest.in ${ORVEL_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_resources.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  # windres does not see the files that the script names.
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc APPEND PROPERTY
               OBJECT_DEPENDS ${ORVEL_RC_ICON} ${ORVEL_RC_MANIFEST})
endfunction()
