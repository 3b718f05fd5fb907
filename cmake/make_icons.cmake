# Build step (cmake -P): the icons, drawn from a picture of the star field
# that the program just built records headless.
#   -DPROGRAM=starfield -DTOOL=make_icons -DWORK=scratch dir -DOUT=icons dir
#   -DSIZES=16,24,...
# or, for the window's own icon as C++ source, -DEMBED=file.cpp -DSIZES=64.
set(outputs OUT)
if(DEFINED EMBED)
  set(outputs EMBED)
endif()
foreach(name PROGRAM TOOL WORK ${outputs} SIZES)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "make_icons.cmake needs -D${name}=...")
  endif()
endforeach()
string(REPLACE "," ";" SIZES "${SIZES}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/frames")
# Twenty frames of a run that always starts alike (a fixed clock seeds the
# stars), then Esc: the picture is the twentieth, all three layers on view.
string(ASCII 27 escape)
string(REPEAT "x" 20 keys)
file(WRITE "${WORK}/keys" "${keys}${escape}")
execute_process(
  COMMAND "${PROGRAM}" --display=none --clock=12:00:00.00 "--frames=${WORK}/frames" -X
  INPUT_FILE "${WORK}/keys" OUTPUT_QUIET RESULT_VARIABLE status)
set(frame "${WORK}/frames/000020.png")
if(NOT status EQUAL 0 OR NOT EXISTS "${frame}")
  message(FATAL_ERROR "the program did not record the icon's picture (status ${status})")
endif()
if(DEFINED EMBED)
  execute_process(COMMAND "${TOOL}" "${frame}" --embed "${EMBED}" ${SIZES} RESULT_VARIABLE status)
else()
  execute_process(COMMAND "${TOOL}" "${frame}" "${OUT}" ${SIZES} RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_icons failed (status ${status})")
endif()
file(REMOVE_RECURSE "${WORK}")
