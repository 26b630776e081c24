# quelvor_warnings: the project's warning flags as a target to link, for the
# compilers that take them (g++ and clang++ here; MSVC's own spelling there).
add_library(quelvor_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(quelvor_warnings INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${QUELVOR_WERROR}>:-Werror>)
elseif(MSVC)
  target_compile_options(quelvor_warnings INTERFACE /W4 $<$<BOOL:${QUELVOR_WERROR}>:/WX>)
endif()
