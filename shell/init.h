// What kaz-shell init is made of: the facts every shell's code is filled
// in with, the quoting of those facts for each shell, and the making of a
// shell's code from its function files (shell/functions/, whose README.md
// gives the format).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything a shell's code says, as plain text: each shell quotes it in
// its own way. Nothing here is ever shell code.
struct InitFacts {
    std::string jump_name;     // the jump function
    std::string pick_name;     // the picking function
    std::string kaz_shell;     // kaz-shell's absolute path
    std::string jump_help;     // what the jump function prints for --help
    std::string pick_help;     // what the picking function prints for --help
    std::string jump_summary;  // one line saying what the jump function does
    std::string pick_summary;
    std::string version;       // what both print for --version
    std::string cannot_run;    // the message when kaz-shell has gone
    bool prefer_exact = false; // the code sets KAZ_PREFER_EXACT=1 (init --prefer-exact)
};

// How many completion candidates a shell is offered at most.
inline constexpr int completion_limit = 200;

// The switches completed for a word that begins with a dash.
inline constexpr const char* jump_switches[] = {"-m", "-y", "--help", "--version"};
inline constexpr const char* pick_switches[] = {"--help", "--version"};

// The words to fill in: each {WORD} and its text.
using Words = std::vector<std::pair<std::string_view, std::string>>;

// The text with every {WORD} it names replaced, in one pass: a replacement
// (a path) is never searched for words itself.
std::string filled(std::string_view text, const Words& words);

// A word in single quotes for sh, bash and zsh: nothing inside is special.
std::string sh_quoted(std::string_view text);
// fish's single quotes: only \' and \\ are special.
std::string fish_quoted(std::string_view text);
// elvish's double quotes, with \x escapes for every byte that is not
// printable ASCII (a line break stays itself).
std::string elvish_quoted(std::string_view text);
// A Python str expression of plain ASCII that keeps every byte
// (surrogateescape for what is not UTF-8).
std::string python_text(std::string_view text);
// nushell's double quotes, with an escape for every control character;
// empty when the text is not UTF-8, which a nushell string cannot hold.
std::string nushell_quoted(std::string_view text);
// tcsh's single quotes: ' and ! are special, and a line break cannot be
// quoted at all (empty result then).
std::string csh_quoted(std::string_view text);

// How one shell's code is made.
struct ShellCode {
    std::string_view dialect;                   // the name a "#@ ..." line mark keeps lines for
    std::vector<std::string_view> files;        // the function files, printed in this order
    std::string (*quoted)(std::string_view);    // a text as one word of the shell
    Words words;                                // the shell's own words ({BUILTIN} in kaz.sh)
    bool joins_lines = false;                   // tcsh: a backslash at a line's end joins the next
    const char* unquotable = "it holds a line break";  // what a text the shell cannot quote holds
};

// The shell's code for these facts, or nothing when the shell cannot quote
// one of them.
std::string shell_code(const ShellCode& shell, const InitFacts& facts);
