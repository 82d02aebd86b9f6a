# Cross build for 64-bit ARM Linux with Debian's aarch64 cross compiler,
# against a root of Debian's arm64 libraries unpacked by scripts/arm64-root.
# Tests run under qemu-user; tests are listed when ctest runs, so building
# needs no emulator.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DORVEL_ARM64_ROOT=$(scripts/arm64-root | tail -n1)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ORVEL_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ORVEL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ORVEL_CROSS_TRIPLET}-g++)

if(NOT ORVEL_ARM64_ROOT)
  set(ORVEL_ARM64_ROOT "$ENV{ORVEL_ARM64_ROOT}")
endif()
if(NOT EXISTS "${ORVEL_ARM64_ROOT}/usr/lib/${ORVEL_CROSS_TRIPLET}")
  message(FATAL_ERROR "ORVEL_ARM64_ROOT names no arm64 root (scripts/arm64-root makes one)")
endif()
set(ORVEL_ARM64_ROOT "${ORVEL_ARM64_ROOT}" CACHE PATH "The root of the arm64 libraries")
# try_compile projects see the root too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVEL_ARM64_ROOT)

# The compiler's own C and C++ libraries come first; the root gives the rest.
set(CMAKE_FIND_ROOT_PATH ${ORVEL_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORVEL_CROSS_TRIPLET})
# The libraries those libraries need are found through their folders.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${ORVEL_ARM64_ROOT}/usr/lib/${ORVEL_CROSS_TRIPLET}:${ORVEL_ARM64_ROOT}/lib/${ORVEL_CROSS_TRIPLET}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

# Qt's tools (moc, uic, rcc) are the host's, of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Programs run under qemu-user with the root as the place of their libraries,
# and Qt's plugins (the offscreen platform) from the root. The tests start
# the programs they drive the same way (ORVEL_TEST_EMULATOR): no binfmt
# registration is needed.
find_program(ORVEL_QEMU NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env QEMU_LD_PREFIX=${ORVEL_ARM64_ROOT}
    QT_PLUGIN_PATH=${ORVEL_ARM64_ROOT}/usr/lib/${ORVEL_CROSS_TRIPLET}/qt6/plugins ${ORVEL_QEMU})
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
