# Writes OUTPUT, a C++ source defining a std::string_view for each file of
# FILES (a list separated by |) in the namespace NAMESPACE, named after the
# file (kaz.sh: kaz_sh) and holding its bytes exactly; HEADER is the header
# that declares them. The build runs it as cmake -P whenever a file changes.
string(REPLACE "|" ";" files "${FILES}")
set(code "// Made by cmake/embed_files.cmake; edit the files it was made from, not this one.\n")
string(APPEND code "#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\nnamespace {\n\n")
set(definitions "")
foreach(path IN LISTS files)
  get_filename_component(name "${path}" NAME)
  string(MAKE_C_IDENTIFIER "${name}" id)
  # Every byte as an escape, 32 to a line: no byte of the file can end the
  # literal or be read as anything but itself.
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" length)
  string(APPEND code "// ${name}\nconstexpr char ${id}_bytes[] =\n")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 64 chunk)
    string(REGEX REPLACE "(..)" "\\\\x\\1" chunk "${chunk}")
    string(APPEND code "    \"${chunk}\"\n")
    math(EXPR at "${at} + 64")
  endwhile()
  string(APPEND code "    \"\";\n\n")
  string(APPEND definitions "const std::string_view ${id}(${id}_bytes, sizeof ${id}_bytes - 1);\n")
endforeach()
string(APPEND code "}  // namespace\n\n${definitions}\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${code}")
