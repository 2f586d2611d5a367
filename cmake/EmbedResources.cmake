# embed_resources(target NAME=FILE ...): compiles the files into the target as a table that
# FindResource looks up by NAME.
set(EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedScript.cmake)

function(embed_resources target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(pairs "")
  set(deps "")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} name)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${entry}" ${start} -1 file)
    if(NOT IS_ABSOLUTE "${file}")
      set(file ${PROJECT_SOURCE_DIR}/${file})
    endif()
    list(APPEND pairs "${name}=${file}")
    list(APPEND deps "${file}")
  endforeach()
  string(REPLACE ";" "|" joined "${pairs}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DPAIRS=${joined}" -P ${EMBED_SCRIPT}
    DEPENDS ${deps} ${EMBED_SCRIPT}
    COMMENT "Embedding resources into ${target}" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
