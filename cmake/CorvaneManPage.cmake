# cmake -DCORVANE=PROGRAM -DHELP2MAN=PATH -DOUTPUT=FILE.1.gz -P CorvaneManPage.cmake
#
# Writes the manual page corvane(1) from the program's own help, so that it always covers the
# commands the program has: help2man makes the page from `corvane --help` and `--version`,
# and a COMMANDS section holds the help of every command and of every command below one
# (`corvane profile add --help`, ...), as the program prints it. Gzipped, as Debian keeps them.
cmake_minimum_required(VERSION 3.25)

# The commands listed under "Subcommands:" in a help text.
function(corvane_commands_of help out)
  set(commands "")
  set(listing FALSE)
  string(REPLACE "\n" ";" lines "${help}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Subcommands:")
      set(listing TRUE)
    elseif(listing AND line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
      list(APPEND commands ${CMAKE_MATCH_1})
    elseif(listing AND NOT line MATCHES "^ ")
      set(listing FALSE)
    endif()
  endforeach()
  set(${out} ${commands} PARENT_SCOPE)
endfunction()

# The help of `corvane ARGS... --help`, with an environment that reads no settings of the user.
function(corvane_help out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=/nonexistent CORVANE_REGISTRY=/nonexistent/registry.db
                          ${CORVANE} ${ARGN} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "corvane ${ARGN} --help failed (${status})")
  endif()
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# Text as roff lines: backslashes doubled, a line starting with . or ' protected.
function(corvane_roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(section "[COMMANDS]\nEach command's own help, as \\fBcorvane\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR prints it.\n")
corvane_help(top)
corvane_commands_of("${top}" commands)
foreach(command IN LISTS commands)
  corvane_help(help ${command})
  corvane_roff("${help}" text)
  string(APPEND section ".SS \"corvane ${command}\"\n.nf\n${text}.fi\n")
  corvane_commands_of("${help}" subcommands)
  foreach(subcommand IN LISTS subcommands)
    corvane_help(help ${command} ${subcommand})
    corvane_roff("${help}" text)
    string(APPEND section ".SS \"corvane ${command} ${subcommand}\"\n.nf\n${text}.fi\n")
  endforeach()
endforeach()
string(APPEND section "[FILES]\n.TP\n\\fI~/.config/corvane/registry.db\\fR\nThe settings and the mail profiles (\\fBCORVANE_REGISTRY\\fR names another).\n"
       ".TP\n\\fI~/.local/state/corvane/scans\\fR\nThe last scans that \\fBcorvane stats\\fR shows (under \\fBXDG_STATE_HOME\\fR when it is set).\n"
       "[SEE ALSO]\nThe README and the changelog in \\fI/usr/share/doc/corvane\\fR.\n")
get_filename_component(directory ${OUTPUT} DIRECTORY)
set(include ${directory}/corvane.h2m)
file(WRITE ${include} "${section}")
string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=/nonexistent CORVANE_REGISTRY=/nonexistent/registry.db
                        ${HELP2MAN} --no-info --section=1 --source=Corvane
                        "--name=a Maildir mail client with a learning spam filter"
                        --include=${include} --output=${page} ${CORVANE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status})")
endif()
# -n: no name or time in the gzip header, so that the same page gives the same bytes.
execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${page} failed")
endif()
