# QUADREL_FUZZ=ON instruments every target for libFuzzer (with AddressSanitizer
# and UndefinedBehaviorSanitizer) and builds the fuzz targets of tests/fuzz.
if(QUADREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUADREL_FUZZ needs clang++ (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
