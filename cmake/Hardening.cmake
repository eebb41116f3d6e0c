# The hardening that Debian's build flags (dpkg-buildflags) give, on by default (CHILL_HARDENING): a stack
# protector in every function with an array or an address taken, checked buffer sizes in the C library's calls
# where the optimiser knows them, stack-clash probes, control-flow protection where the compiler and the
# processor have it, a position-independent program, and relocations resolved at start and then made read-only.
# The sanitizer builds leave _FORTIFY_SOURCE out (AddressSanitizer checks those calls itself). The Windows
# program gets the stack protector and _FORTIFY_SOURCE (MinGW-w64 links its libssp in), and from its linker
# ASLR, high-entropy ASLR and DEP, as by default; the rest is for ELF programs.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CHILL_HARDENING)
  return()
endif()

set(flags -fstack-protector-strong)
if(NOT WIN32)
  list(APPEND flags -fstack-clash-protection -fcf-protection)
endif()
foreach(flag IN LISTS flags)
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
if(WIN32)
  add_link_options(-fstack-protector-strong)  # brings in libssp, which the protector and the checks call
else()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
