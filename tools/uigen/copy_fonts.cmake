# Copies free faces under new names: FILES is "name=face,name=face..."; the
# faces come from FACES, the copies go into FOLDER.
file(MAKE_DIRECTORY ${FOLDER})
string(REPLACE "," ";" pairs "${FILES}")
foreach(pair IN LISTS pairs)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 face)
  file(COPY_FILE ${FACES}/${face} ${FOLDER}/${name})
endforeach()
