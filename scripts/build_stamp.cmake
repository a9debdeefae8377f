# Writes the build stamp of a package: the build date, a blank and the commit's seven-digit
# identifier, on one line, into OUTPUT. Only the packaging step runs it; a build straight from
# the source tree has no stamp and reports "source".
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_failed ERROR_QUIET)
if(git_failed OR NOT commit MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "the build stamp needs the commit of ${SOURCE_DIR}, and git cannot tell it")
endif()
string(SUBSTRING "${commit}" 0 7 commit)
string(TIMESTAMP today "%Y-%m-%d")
file(WRITE "${OUTPUT}" "${today} ${commit}\n")
