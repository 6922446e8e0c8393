# Finds what the build needs and, when something is missing, names the Debian package that
# brings it (scripts/setup installs them all).

function(vantrel_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} was not found. Install it with: apt-get install ${package} "
                        "(or run scripts/setup, which installs everything the build needs).")
  endif()
endfunction()

find_package(Threads REQUIRED)

if(WIN32)
  # The cross build for Windows (scripts/cross-windows) has neither the toolkit nor ALSA; its
  # GoogleTest is built from Debian's sources with the cross compiler.
  find_package(GTest QUIET)
  vantrel_require(GTest_FOUND "GoogleTest for Windows" "googletest (scripts/cross-windows builds it)")
  return()
endif()

find_package(Qt6 COMPONENTS Widgets Test Network QUIET)
vantrel_require(Qt6_FOUND "Qt 6 (Widgets, Network, Test)" "qt6-base-dev")
set(CMAKE_AUTOMOC OFF)

find_package(ALSA QUIET)
vantrel_require(ALSA_FOUND "ALSA (asound)" "libasound2-dev")

if(BUILD_TESTING)
  find_package(GTest QUIET)
  vantrel_require(GTest_FOUND "GoogleTest" "libgtest-dev libgmock-dev")

  find_package(benchmark QUIET)
  vantrel_require(benchmark_FOUND "Google Benchmark" "libbenchmark-dev")
endif()
