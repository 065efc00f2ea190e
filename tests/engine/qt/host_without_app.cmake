# Runs a copy of the host in a folder of its own, with the engine reachable but no libApp.so.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${HOST} DESTINATION ${WORK_DIR})
get_filename_component(name ${HOST} NAME)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=${ENGINE_DIR}
          ${WORK_DIR}/${name} --exit-after-start
  RESULT_VARIABLE result
  ERROR_VARIABLE errors
  OUTPUT_QUIET
  TIMEOUT 50)
if(result EQUAL 0)
  message(FATAL_ERROR "the host exited 0 without libApp.so")
endif()
string(FIND "${errors}" "Cannot load App library ${WORK_DIR}/libApp.so: " at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host did not say why it failed; its errors were:\n${errors}")
endif()
message(STATUS "exit ${result}: ${errors}")
