# The hardening a Debian package gets, for optimised builds (Release,
# RelWithDebInfo, MinSizeRel) and so for the packages: position-independent
# executables, stack protector and stack-clash probes, fortified C library
# calls, relocations read-only after start-up (-z relro -z now). The Windows
# build gets the PE equivalents: address space layout randomisation with
# high-entropy addresses, and data execution prevention.
#
# Not with the sanitizers or the fuzzer, which bring their own checks.
if(BRAX_SANITIZE OR BRAX_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

set(brax_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

if(WIN32)
  add_link_options("$<${brax_optimised}:LINKER:--dynamicbase,--nxcompat>")
  # 64-bit addresses for the layout's randomisation: x86-64 only.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options("$<${brax_optimised}:LINKER:--high-entropy-va>")
  endif()
  return()
endif()

include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE brax_pie_message LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# _FORTIFY_SOURCE is set anew: a value given from outside (dpkg-buildflags)
# would otherwise be a redefinition.
add_compile_options(
  "$<${brax_optimised}:-fstack-protector-strong;-fstack-clash-protection;-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options("$<${brax_optimised}:-fcf-protection>")
endif()
add_link_options("$<${brax_optimised}:LINKER:-z,relro,-z,now>")
