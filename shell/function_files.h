// The function files of shell/functions/, built into kaz-shell: the build
// makes their definitions (cmake/embed_files.cmake), byte for byte.
#pragma once
#include <string_view>

namespace function_files {
extern const std::string_view kaz_sh;         // sh, bash and zsh
extern const std::string_view complete_bash;  // bash's Tab completion
extern const std::string_view complete_zsh;   // zsh's Tab completion
extern const std::string_view kaz_fish;
extern const std::string_view kaz_csh;        // tcsh and csh
extern const std::string_view kaz_elv;        // elvish
extern const std::string_view kaz_xsh;        // xonsh
extern const std::string_view kaz_nu;         // nushell
}  // namespace function_files
