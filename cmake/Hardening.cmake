# The hardening that Debian's build flags (dpkg-buildflags) give, on by default (CHILL_HARDENING): a stack
# protector in every function with an array or an address taken, checked buffer sizes in the C library's calls
# where the optimiser knows them, stack-clash probes, control-flow protection where the compiler and the
# processor have it, a position-independent program, and relocations resolved at start and then made read-only.
# The sanitizer builds leave _FORTIFY_SOURCE out (AddressSanitizer checks those calls itself); the Windows
# program gets only what its linker does by default (ASLR and DEP).
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CHILL_HARDENING OR WIN32)
  return()
endif()

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "CHILL_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(-Wformat -Werror=format-security)
if(NOT CHILL_SANITIZE)
  # Only where the code is optimised; replaces a level given from outside (CPPFLAGS) instead of redefining it.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
