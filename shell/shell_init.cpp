// kaz-shell init: which shells it knows, which names their functions may
// take, the help the functions give, and which function files and quoting
// make each shell's code (init_template.cpp makes it).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/function_files.h"
#include "shell/init.h"
#include "shell/shell.h"

const char* const kaz_version = KAZ_VERSION;

namespace {

struct ShellRules {
    const char* name = nullptr;
    bool dash_in_names = true;               // POSIX sh takes only letters, digits and _
    std::vector<std::string_view> reserved;  // words a function of this shell cannot be named
};

// Special builtins come before functions in POSIX sh, so a function by such a
// name could never be called there; no shell user wants set or exit replaced.
const std::vector<std::string_view> special_builtins = {"break", "continue", "eval",     "exec",  "exit",
                                                        "export", "readonly", "return", "set",   "shift",
                                                        "times", "trap",     "unset"};
const std::vector<std::string_view> sh_keywords = {"if", "then", "else", "elif", "fi", "case", "esac",
                                                   "for", "while", "until", "do",  "done", "in"};

std::vector<std::string_view> joined(std::vector<std::string_view> words, const std::vector<std::string_view>& more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The word that reaches past functions cannot itself be the function, and
// neither can the words the shell keeps for itself.
ShellRules rules_for(std::string_view shell)
{
    const std::vector<std::string_view> posix = joined(special_builtins, sh_keywords);
    if (shell == "sh") return {"sh", false, joined(posix, {"command", "local"})};  // dash keeps local for itself
    const std::vector<std::string_view> bash =
        joined(posix, {"builtin", "command", "function", "select", "time", "coproc"});
    if (shell == "bash") return {"bash", true, bash};
    if (shell == "zsh")
        return {"zsh", true,
                joined(bash, {"repeat", "foreach", "end", "nocorrect", "noglob", "declare", "float", "integer",
                              "local", "typeset", "compdef"})};
    if (shell == "fish")
        return {"fish", true, {"and", "begin", "break", "builtin", "case", "command", "continue", "else", "end",
                               "eval", "exec", "for", "function", "if", "not", "or", "read", "return", "set",
                               "status", "string", "switch", "test", "time", "while", "complete", "commandline"}};
    // tcsh parses these words itself, or the alias needs them as they are.
    const std::vector<std::string_view> tcsh = {"alias", "unalias", "set", "unset", "setenv", "if", "then", "else",
                                                "endif", "while", "end", "foreach", "switch", "case", "breaksw",
                                                "endsw", "default", "exit", "source", "eval", "goto", "repeat"};
    if (shell == "tcsh") return {"tcsh", true, tcsh};
    if (shell == "csh") return {"csh", true, tcsh};
    // elvish's special commands cannot be functions; builtin is what the code reaches builtins through.
    if (shell == "elvish")
        return {"elvish", true, {"var", "set", "tmp", "del", "fn", "use", "and", "or", "coalesce", "if", "try",
                                 "while", "for", "pragma", "builtin", "edit"}};
    // xonsh reads a Python keyword as Python before any alias.
    if (shell == "xonsh")
        return {"xonsh", true, {"and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del",
                                "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in",
                                "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while",
                                "with", "yield", "None", "True", "False", "aliases"}};
    // nushell's keywords and literals, and the commands the code calls by
    // name (cd is reached past a command of that name).
    if (shell == "nushell")
        return {"nushell", true, {"alias",      "break",  "const",    "continue", "def",      "export",   "export-env",
                                  "extern",     "for",    "hide",     "if",       "else",     "let",      "loop",
                                  "match",      "module", "mut",      "overlay",  "plugin",   "return",   "source",
                                  "source-env", "try",    "catch",    "use",      "where",    "while",    "true",
                                  "false",      "null",   "not",      "bytes",    "complete", "decode",   "default",
                                  "do",         "each",   "encode",   "error",    "get",      "into",     "is-empty",
                                  "job",        "lines",  "parse",    "path",     "print",    "random",   "split",
                                  "str",        "tee"}};
    return {};
}

bool plain_word(const std::string& name, bool dash_allowed)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    return std::all_of(name.begin(), name.end(), [dash_allowed](char c) {
        return (static_cast<unsigned char>(c) < 128 && std::isalnum(static_cast<unsigned char>(c))) || c == '_' ||
               (dash_allowed && c == '-');
    });
}

// Why the function cannot be named so, or nullptr.
const char* name_problem(const ShellRules& rules, const std::string& name)
{
    if (!plain_word(name, rules.dash_in_names))
        return rules.dash_in_names ? "a function name is a word of letters, digits, _ and -, not starting with a digit or -"
                                   : "an sh function name is a word of letters, digits and _, not starting with a digit";
    if (std::find(rules.reserved.begin(), rules.reserved.end(), name) != rules.reserved.end())
        return "the shell keeps that word for itself, or the function needs it";
    if (name.starts_with("__kaz")) return "names beginning with __kaz are kaz-shell's own helpers";
    return nullptr;
}

bool refuse_name(const ShellRules& rules, const char* option, const std::string& name)
{
    const char* problem = name_problem(rules, name);
    if (!problem) return false;
    std::fprintf(stderr, "kaz-shell: %s '%s' cannot name the %s function: %s; choose another name\n", option,
                 controls_escaped(name).c_str(), rules.name, problem);
    return true;
}

bool readable_file(const std::string& path) { return File::open(path, File::Access::read).has_value(); }

// Where the manual and the documents are, for the installed layout
// PREFIX/bin/kaz-shell; said plainly when this kaz-shell is not installed.
std::string where_to_read_more(const std::string& kaz_shell)
{
    const std::size_t slash = kaz_shell.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : kaz_shell.substr(0, slash);
    const std::size_t up = folder.rfind('/');
    const std::string prefix = up == std::string::npos ? std::string() : folder.substr(0, up);
    const std::string page = prefix + "/share/man/man1/kaz.1";
    const std::string manual = readable_file(page) ? page : page + ".gz";  // a package's page is compressed
    const std::string documents = prefix + "/share/doc/kaz";
    std::string text;
    if (readable_file(manual)) text += "Manual:    man kaz (" + manual + ")\n";
    else text += "Manual:    man kaz (docs/kaz.1 in the source; cmake --install puts it in PREFIX/share/man/man1)\n";
    if (readable_file(documents + "/docs/usage.md")) text += "Documents: " + documents + "/docs/usage.md, README.md\n";
    else text += "Documents: docs/usage.md and README.md in the source (installed in PREFIX/share/doc/kaz)\n";
    return text;
}

// The usage text without its first, empty line, in the name the function
// was given: "kaz" wherever the text shows the command typed.
std::string usage_named(const std::string& name)
{
    std::string text = usage_text().substr(1);
    for (std::size_t at = text.find("kaz "); at != std::string::npos; at = text.find("kaz ", at + name.size())) {
        text.replace(at, 3, name);
    }
    return text;
}

// The shells print a text with a line break of their own.
std::string without_last_break(std::string text)
{
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The function files each shell's code is made of, and how it quotes.
ShellCode code_for(std::string_view shell)
{
    using namespace function_files;
    const Words posix = {{"{BUILTIN}", "builtin"}, {"{LOCAL}", "builtin local"}};
    if (shell == "bash") return {"bash", {kaz_sh, complete_bash}, sh_quoted, posix};
    if (shell == "zsh") return {"zsh", {kaz_sh, complete_zsh}, sh_quoted, posix};
    // sh has neither builtin nor local: command reaches regular builtins
    // past a function, and keeps a failed redirection of : from ending the
    // shell; functions cannot replace the special builtins there.
    if (shell == "sh") return {"sh", {kaz_sh}, sh_quoted, {{"{BUILTIN}", "command"}, {"{LOCAL}", ""}}};
    if (shell == "fish") return {"fish", {kaz_fish}, fish_quoted, {}};
    if (shell == "tcsh" || shell == "csh") return {"tcsh", {kaz_csh}, csh_quoted, {}, true};
    if (shell == "elvish") return {"elvish", {kaz_elv}, elvish_quoted, {}};
    if (shell == "nushell") return {"nushell", {kaz_nu}, nushell_quoted, {}, false, "it is not UTF-8"};
    return {"xonsh", {kaz_xsh}, python_text, {}};
}

}  // namespace

std::string version_text() { return std::string("kaz ") + kaz_version; }

std::string function_help(std::string_view which, const FunctionNames& names, const std::string& kaz_shell)
{
    std::string text;
    if (which == "pick") {
        text = "Usage:    " + names.pick + " [[<drive>.]<search_string>]\n"
               "Shows every directory the text matches, best first (the first is where\n" +
               names.jump + " would jump), in fzf when it is installed, else as a numbered menu,\n"
               "and jumps to the one picked: Enter jumps, Esc or Ctrl-C stays. With one match\n"
               "it jumps at once; with no text it offers the whole list of the current drive.\n"
               "It reads the list only: " + names.jump + " -m compiles it.\n";
    } else {
        text = usage_named(names.jump) +
               "<Shell>\n"
               "  " + names.jump + " -h, --help: this text; " + names.jump + " --version: the version\n"
               "  " + names.pick + " <search_string>: pick one of the directories it matches\n"
               "  kaz-shell list <search_string>: every directory it matches, best first\n";
    }
    return text + where_to_read_more(kaz_shell);
}

int print_init(const InitRequest& request)
{
    const ShellRules rules = rules_for(request.shell);
    if (!rules.name) {
        std::fprintf(stderr,
                     "kaz-shell: unknown shell '%s': init knows bash, zsh, fish, sh, tcsh, csh, elvish, xonsh and "
                     "nushell\n",
                     controls_escaped(request.shell).c_str());
        return 2;
    }
    if (refuse_name(rules, "--cmd", request.jump_name) || refuse_name(rules, "--pick-cmd", request.pick_name)) return 2;
    if (request.jump_name == request.pick_name) {
        std::fprintf(stderr, "kaz-shell: --cmd and --pick-cmd name the same function '%s'; choose two names\n",
                     controls_escaped(request.jump_name).c_str());
        return 2;
    }
    const FunctionNames names{request.jump_name, request.pick_name};
    const InitFacts facts{request.jump_name,
                          request.pick_name,
                          request.kaz_shell,
                          without_last_break(function_help("jump", names, request.kaz_shell)),
                          without_last_break(function_help("pick", names, request.kaz_shell)),
                          "jump to a directory named by a short search text",
                          "pick one of the directories a short search text names",
                          version_text(),
                          "kaz-shell: cannot run '" + controls_escaped(request.kaz_shell) +
                              "': it was moved or deleted; load the function again from where it is now",
                          request.prefer_exact};
    const ShellCode shell = code_for(rules.name);
    const std::string code = shell_code(shell, facts);
    if (code.empty()) {
        std::fprintf(stderr, "kaz-shell: %s cannot quote the path '%s' (%s)\n", rules.name,
                     controls_escaped(request.kaz_shell).c_str(), shell.unquotable);
        return 2;
    }
    std::fputs(code.c_str(), stdout);
    return 0;
}
