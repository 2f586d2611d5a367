# Builds TARGET in the build tree BUILD. Without MISSING the build must succeed; with it, the build
# must fail because the header MISSING cannot be found (and for no other reason).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
  RESULT_VARIABLE Status OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(NOT DEFINED MISSING)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "${TARGET} does not build:\n${Output}")
  endif()
  return()
endif()
if(Status EQUAL 0)
  message(FATAL_ERROR "${TARGET} builds: ${MISSING} is within reach")
endif()
string(FIND "${Output}" "${MISSING}: No such file or directory" At)
if(At LESS 0)
  message(FATAL_ERROR "${TARGET} fails, but not for want of ${MISSING}:\n${Output}")
endif()
