# Writes the desktop entry when it is installed, since only then is the prefix, and so the program's path, settled.
# Expects `template`, `entry` and `bindir`.
#
# The path is quoted only where it holds a character that the Desktop Entry Specification reserves: simpler readers of
# the entry, such as xdg-open's own on desktops it does not know, take the first word of Exec as the program, quotes
# and all.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX OUTPUT_VARIABLE prefix)
cmake_path(APPEND prefix "${bindir}" cavuno OUTPUT_VARIABLE program)
string(REPLACE "%" "%%" program "${program}")
if(program MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
endif()
# A backslash is escaped once more, as in every string of the entry.
string(REPLACE "\\" "\\\\" program "${program}")
configure_file("${template}" "${entry}" @ONLY)
