# The class layer's public headers beside <windows.h>, with MinGW: all of them compile after it;
# no name they use is left a macro of <windows.h> (TextOut would become TextOutA in one unit and
# stay TextOut in another), but for the few whose values WindowsCaller.cpp compares; and a unit
# that includes <windows.h> links with one that does not, in the ANSI and the Unicode build.
# Arguments: INCLUDE (platform/include), PROBES (this folder), WORK (a scratch folder).
cmake_minimum_required(VERSION 3.20)
find_program(Compiler x86_64-w64-mingw32-g++-posix)
if(NOT Compiler)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix not found: the Debian package "
    "g++-mingw-w64-x86-64 provides it (scripts/deps.sh test installs it)")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(Flags -std=c++20 -Wall -Wextra -Wpedantic -Werror -I${INCLUDE} -I${WORK})
set(Failures "")

function(compile)
  execute_process(COMMAND ${Compiler} ${ARGN} RESULT_VARIABLE Status OUTPUT_VARIABLE Output
    ERROR_VARIABLE Output)
  if(NOT Status EQUAL 0)
    set(Failures "${Failures}\n\n${Compiler} ${ARGN}\n${Output}" PARENT_SCOPE)
  endif()
endfunction()

# Every public header, for the caller; and the names they use, comments and strings left out.
file(GLOB Headers RELATIVE ${INCLUDE} ${INCLUDE}/*.h)
if(NOT Headers)
  message(FATAL_ERROR "no headers in ${INCLUDE}")
endif()
set(Includes "")
set(Identifiers "")
foreach(header IN LISTS Headers)
  string(APPEND Includes "#include \"${header}\"\n")
  file(STRINGS ${INCLUDE}/${header} Lines)
  list(TRANSFORM Lines REPLACE "//.*" "")
  list(TRANSFORM Lines REPLACE "\"[^\"]*\"" "")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" Words "${Lines}")
  list(APPEND Identifiers ${Words})
endforeach()
list(REMOVE_DUPLICATES Identifiers)
file(WRITE ${WORK}/AllPublicHeaders.h "${Includes}")

# The macros still in force after <windows.h> and the headers.
compile(${Flags} -E -dM ${PROBES}/WindowsCaller.cpp -o ${WORK}/macros.txt)
if(EXISTS ${WORK}/macros.txt)
  file(STRINGS ${WORK}/macros.txt Defined REGEX "^#define ")
  list(TRANSFORM Defined REPLACE "^#define ([A-Za-z_][A-Za-z0-9_]*).*" "\\1")
  # Left to <windows.h> on purpose: equal values, compared by WindowsCaller.cpp.
  list(REMOVE_ITEM Identifiers RGB GetRValue GetGValue GetBValue DEFAULT_CHARSET RUSSIAN_CHARSET
    VK_RETURN VK_SPACE)
  list(JOIN Defined ";" DefinedText)
  foreach(word IN LISTS Identifiers)
    string(FIND ";${DefinedText};" ";${word};" At)
    if(At GREATER_EQUAL 0)
      string(APPEND Failures "\n${word}: a public header uses it, and <windows.h> defines it as a macro")
    endif()
  endforeach()
endif()

# A caller with <windows.h> linked with a definer without it.
compile(${Flags} -c ${PROBES}/WindowsLayer.cpp -o ${WORK}/Layer.o)
foreach(charset IN ITEMS ANSI UNICODE)
  set(Defines "")
  if(charset STREQUAL UNICODE)
    set(Defines -DUNICODE -D_UNICODE)
  endif()
  compile(${Flags} ${Defines} -c ${PROBES}/WindowsCaller.cpp -o ${WORK}/Caller${charset}.o)
  if(EXISTS ${WORK}/Caller${charset}.o AND EXISTS ${WORK}/Layer.o)
    compile(${WORK}/Caller${charset}.o ${WORK}/Layer.o -o ${WORK}/probe${charset}.exe)
  endif()
endforeach()

if(Failures)
  message(FATAL_ERROR "The public headers do not stand beside <windows.h>:${Failures}")
endif()
