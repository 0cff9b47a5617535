# Runs the model generator into the staging folder, then packs the folder
# with arkpress. arkpress keeps its work files in the current folder, so
# this runs in the generator's build folder. A failed run leaves no archive
# behind, so the build does not take a stale one for done.
execute_process(COMMAND ${MODELGEN} ${SOURCES} ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${ARCHIVE})
  message(FATAL_ERROR "modelgen failed (${rc})")
endif()
file(REMOVE ${ARCHIVE}.tmp)
execute_process(COMMAND ${ARKPRESS} -p ${ARCHIVE}.tmp ${STAGE} RESULT_VARIABLE rc OUTPUT_QUIET
                INPUT_FILE /dev/null)
if(NOT rc EQUAL 0)
  file(REMOVE ${ARCHIVE}.tmp ${ARCHIVE})
  message(FATAL_ERROR "arkpress failed to pack ${STAGE} (${rc})")
endif()
file(RENAME ${ARCHIVE}.tmp ${ARCHIVE})
