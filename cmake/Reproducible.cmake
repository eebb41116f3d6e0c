# Reproducible builds: the same sources give the same program bytes wherever they are built. The source and build
# folders are mapped to fixed names in the debug information and in __FILE__ (so the build ID, a hash that covers
# the debug information, no longer holds them), and the Windows linker writes no time stamp into the program's
# header. The packages' file times come from SOURCE_DATE_EPOCH where it is set (cmake/Packaging.cmake).
include(CheckCXXCompilerFlag)

check_cxx_compiler_flag(-ffile-prefix-map=a=b CHILL_HAS_FILE_PREFIX_MAP)
if(CHILL_HAS_FILE_PREFIX_MAP)
  # The build folder, which may lie in the source folder, is mapped last: GCC takes the last map that matches.
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
