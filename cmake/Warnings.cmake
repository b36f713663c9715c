# Warnings for every target of the project; clean with both g++ and clang++.
add_library(quadrel_warnings INTERFACE)
target_compile_options(quadrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(QUADREL_WERROR)
  target_compile_options(quadrel_warnings INTERFACE -Werror)
endif()
