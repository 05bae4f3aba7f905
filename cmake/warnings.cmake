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
    endif()
  endif()
endfunction()

# Fault reports give offsets from the load address; an ELF executable keeps
# its symbols in the dynamic table too, for the unwinder and addr2line.
function(brax_report_symbols target)
  if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    target_link_options(${target} PRIVATE -rdynamic)
  endif()
endfunction()
