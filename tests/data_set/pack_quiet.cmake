# The game folder's packing step: quiet by default (a few members give no
# "Packing" line), every member named when asked, an archive either way.
#   cmake -DARKPRESS=<program> -DSCRIPT=<pack_archive.cmake> -DWORK=<scratch folder> -P pack_quiet.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/stage)
file(WRITE ${WORK}/stage/ONE.TXT "one\n")
file(WRITE ${WORK}/stage/TWO.TXT "two\n")
file(WRITE ${WORK}/stage/catalog.dat "0 2 ONE.TXT\n0 2 TWO.TXT\n")
foreach(verbose "" 1)
  file(REMOVE ${WORK}/t.sqi)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VARNHOLD_VERBOSE_PACKING=${verbose}
                          ${CMAKE_COMMAND} -DARKPRESS=${ARKPRESS} -DARCHIVE=${WORK}/t.sqi -DFOLDER=${WORK}/stage
                          -P ${SCRIPT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/t.sqi)
    message(FATAL_ERROR "packing failed (${rc}): ${out}${err}")
  endif()
  string(FIND "${out}${err}" "Packing ONE.TXT" at)
  if(verbose AND at EQUAL -1)
    message(FATAL_ERROR "asked for, the members were not named: ${out}${err}")
  elseif(NOT verbose AND NOT at EQUAL -1)
    message(FATAL_ERROR "unasked, the members were named: ${out}${err}")
  endif()
endforeach()
# A failing pack says what arkpress said.
file(WRITE ${WORK}/stage/catalog.dat "0 2 MISSING.TXT\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DARKPRESS=${ARKPRESS} -DARCHIVE=${WORK}/t.sqi -DFOLDER=${WORK}/stage
                        -P ${SCRIPT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}${err}" "MISSING.TXT" at)
if(rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "a failing pack was not reported (${rc}): ${out}${err}")
endif()
