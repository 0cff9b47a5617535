# cmake -DARKPRESS=<program> -DARCHIVE=<archive> -DFOLDER=<staging folder>
#       -P pack_archive.cmake
# Packs one archive of the game folder. arkpress names every member it
# packs; the build keeps those lines to itself unless asked for them
# (VARNHOLD_VERBOSE_PACKING=1 in the environment). A failing run shows all
# it said.
execute_process(COMMAND ${ARKPRESS} -p ${ARCHIVE} ${FOLDER}
  WORKING_DIRECTORY ${FOLDER}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR "$ENV{VARNHOLD_VERBOSE_PACKING}")
  message("${out}${err}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "arkpress could not pack ${ARCHIVE} (exit ${rc})")
endif()
