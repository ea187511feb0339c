// What the printers of kaz-shell init share: the facts every shell's code
// is made from, and the quoting and filling of templates. Each shell's
// printer lives in its own file (init_*.cpp).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything a shell's code says, as plain text: each printer quotes it in
// its own shell's way. Nothing here is ever shell code.
struct InitFacts {
    std::string jump_name;   // the jump function
    std::string pick_name;   // the picking function
    std::string kaz_shell;   // kaz-shell's absolute path
    std::string jump_help;   // what the jump function prints for --help
    std::string pick_help;   // what the picking function prints for --help
    std::string version;     // what both print for --version
    std::string cannot_run;  // the message when kaz-shell has gone
};

// How many completion candidates a shell is offered at most.
inline constexpr int completion_limit = 200;

// The switches completed for a word that begins with a dash.
inline constexpr const char* jump_switches[] = {"-m", "-y", "--help", "--version"};
inline constexpr const char* pick_switches[] = {"--help", "--version"};

// The switches as words joined by blanks.
template <typename Words>
std::string words_of(const Words& switches)
{
    std::string words;
    for (const char* word : switches) {
        if (!words.empty()) words += ' ';
        words += word;
    }
    return words;
}

// The template with every {WORD} it names replaced by its text, in one pass:
// a replacement (a path) is never searched for words itself.
std::string filled(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& words);

// A word in single quotes for sh, bash and zsh: nothing inside is special.
std::string sh_quoted(std::string_view text);
// fish's single quotes: only \' and \\ are special.
std::string fish_quoted(std::string_view text);
// elvish's single quotes: only a doubled ' is special.
std::string elvish_quoted(std::string_view text);
// A Python string literal, every byte kept (surrogateescape for what is not UTF-8).
std::string python_quoted(std::string_view text);
// tcsh's single quotes: ' and ! are special, and a line break cannot be
// quoted at all (empty result then).
std::string csh_quoted(std::string_view text);

// The code for each shell.
std::string posix_init(const InitFacts& facts, std::string_view shell);  // bash, zsh or sh
std::string fish_init(const InitFacts& facts);
std::string tcsh_init(const InitFacts& facts);
std::string elvish_init(const InitFacts& facts);
std::string xonsh_init(const InitFacts& facts);
