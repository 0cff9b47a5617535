# Runs every generator of the game folder twice, into two fresh folders,
# and fails unless both runs wrote the same files byte for byte: the game
# folder must come out identical on every rebuild.
#   cmake -DMODELGEN=... -DTERRAINGEN=... -DTEXGEN=... -DFONTGEN=... -DAEROGEN=... -DUIGEN=...
#         -DSOURCE=<source tree> -DFACES=<font faces> -DWORK=<scratch folder> -P generators_repeat.cmake
foreach(run a b)
  set(out ${WORK}/${run})
  file(REMOVE_RECURSE ${out})
  file(MAKE_DIRECTORY ${out}/models ${out}/world ${out}/fonts ${out}/tables ${out}/ui)
  file(GLOB ui_sources ${SOURCE}/data/ui/*.txt)
  list(SORT ui_sources)
  foreach(step
      "${MODELGEN};${SOURCE}/data/models;${out}/models"
      "${TERRAINGEN};${SOURCE}/data/terrain/terrain.txt;${SOURCE}/data/textures/textures.txt;${out}/world"
      "${TEXGEN};${SOURCE}/data/textures/textures.txt;${out}/world"
      "${FONTGEN};${SOURCE}/data/fonts/fonts.txt;${FACES};${out}/fonts"
      "${AEROGEN};${SOURCE}/data/tables/aircraft.txt;${out}/tables"
      "${UIGEN};--terrain;${out}/world;--airbases;${SOURCE}/data/airbases.dat;${out}/ui;${FACES};${ui_sources}")
    execute_process(COMMAND ${step} RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "generator failed (${rc}): ${step}")
    endif()
  endforeach()
endforeach()
file(GLOB_RECURSE first RELATIVE ${WORK}/a ${WORK}/a/*)
file(GLOB_RECURSE second RELATIVE ${WORK}/b ${WORK}/b/*)
list(LENGTH first count)
if(NOT first STREQUAL second OR count LESS 1000)
  message(FATAL_ERROR "the two runs wrote different file sets (${count} files in the first)")
endif()
foreach(f IN LISTS first)
  file(SHA256 ${WORK}/a/${f} one)
  file(SHA256 ${WORK}/b/${f} two)
  if(NOT one STREQUAL two)
    message(FATAL_ERROR "${f} differs between two runs")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${count} generated files, identical in both runs")
