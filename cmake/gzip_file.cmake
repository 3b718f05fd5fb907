# Build step (cmake -P): -DIN=file -DOUT=file.gz, compressed as Debian wants
# its manual pages and changelogs (best compression, no name or time stored,
# so that two builds give the same bytes).
execute_process(COMMAND gzip -9n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${IN} failed (status ${status})")
endif()
