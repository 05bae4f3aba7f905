# brax.exe needs nothing newer than Windows XP SP3 (32-bit) or XP x64 /
# Server 2003 SP2 (64-bit; no 64-bit Windows is older). The headers are set
# for XP, so they refuse a direct call of anything later; the few later calls
# brax makes use of are looked up at run time
# (src/platform/later_windows_calls_win32.cpp). XP x64 is NT 5.2, but the
# headers stay at 5.1 for both widths: the one call that 5.2 added and brax
# uses, SetThreadStackGuarantee, is looked up anyway, since 32-bit XP lacks
# it, and one setting means one set of calls to keep in mind.
#
# The PE header states the same minimum, so Windows refuses the executable
# only where it cannot run: 5.1 for the 32-bit executable, 5.2 for the
# 64-bit one.
if(NOT WIN32)
  return()
endif()

add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  set(BRAX_OLDEST_WINDOWS_MINOR 2)
else()
  set(BRAX_OLDEST_WINDOWS_MINOR 1)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(
    "LINKER:--major-os-version,5,--minor-os-version,${BRAX_OLDEST_WINDOWS_MINOR}"
    "LINKER:--major-subsystem-version,5,--minor-subsystem-version,${BRAX_OLDEST_WINDOWS_MINOR}")
endif()

# A test build only (never the shipped brax.exe): the run-time lookups of the
# later calls find nothing, so brax takes the paths it takes on XP.
option(BRAX_PRETEND_OLD_WINDOWS "Test build: behave as on Windows XP, where the later calls are missing" OFF)
if(BRAX_PRETEND_OLD_WINDOWS)
  add_compile_definitions(BRAX_PRETEND_OLD_WINDOWS=1)
endif()
