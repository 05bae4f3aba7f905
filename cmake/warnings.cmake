# Flags that depend on the compiler or on the executable format, each under
# its own condition.

function(brax_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
    if(BRAX_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# The program itself: errors are status codes, never exceptions, and every
# routine keeps its frame (no tail calls), so a fatal report lists each
# caller that was active. The second is public: code linked into the same
# report (test tools) keeps its frames too.
function(brax_program_flags target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -fno-exceptions)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${target} PUBLIC -fno-optimize-sibling-calls)
      # 32-bit ARM unwinds with tables that -fno-exceptions leaves out;
      # the report's callers need them, from any instruction (a fault).
      if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
        target_compile_options(${target} PUBLIC -fasynchronous-unwind-tables)
      endif()
      # Line tables for the fault report's addresses: the MinGW addr2line
      # names no line without them (the ELF build gets them from
      # RelWithDebInfo when asked).
      if(WIN32)
        target_compile_options(${target} PUBLIC -g1)
        target_link_options(${target} PUBLIC -g1)
      endif()
    endif()
  endif()
endfunction()

# Fault reports give code addresses as 8 hexadecimal digits that addr2line
# takes as they are. An ELF executable reports offsets from its load address
# and keeps its symbols in the dynamic table too, for the unwinder. A
# Windows executable reports addresses as its image has them, relocated back
# to its preferred base: placed low, they fit in 8 digits.
function(brax_report_symbols target)
  if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    target_link_options(${target} PRIVATE -rdynamic)
  elseif(WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -Wl,--image-base,0x400000)
  endif()
endfunction()
