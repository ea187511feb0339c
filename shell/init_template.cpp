// A shell's code from its function files: the parts printed once or for
// each function, the lines marked for some shells, the notes left out, the
// words filled in (shell/functions/README.md).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shell/init.h"

std::string filled(std::string_view text, const Words& words)
{
    std::string out;
    while (!text.empty()) {
        const auto word = std::find_if(words.begin(), words.end(),
                                       [text](const auto& entry) { return text.starts_with(entry.first); });
        if (word != words.end()) {
            out += word->second;
            text.remove_prefix(word->first.size());
        } else {
            out += text.front();
            text.remove_prefix(1);
        }
    }
    return out;
}

namespace {

constexpr std::string_view each_function_mark = "#@ for each function";
constexpr std::string_view once_mark = "#@ once";
constexpr std::string_view shells_mark = " #@ ";

struct Part {
    bool each_function = false;
    std::string text;
};

std::string_view without_leading_blanks(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::string_view without_trailing_blanks(std::string_view line)
{
    const std::size_t last = line.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

// The blank-separated words of a mark.
std::vector<std::string_view> words_of_mark(std::string_view list)
{
    std::vector<std::string_view> words;
    while (!(list = without_leading_blanks(list)).empty()) {
        const std::string_view first = list.substr(0, list.find_first_of(" \t"));
        words.push_back(first);
        list.remove_prefix(first.size());
    }
    return words;
}

// Whether a line marked with these words is given to this shell and this
// function: a shell named, when the mark names any; cd or !cd for a
// function named cd or any other; prefer-exact for init --prefer-exact.
bool marked_for(const std::vector<std::string_view>& words, std::string_view dialect, bool named_cd, bool prefer_exact)
{
    bool names_a_shell = false, names_this_shell = false;
    for (std::string_view word : words) {
        if (word == "prefer-exact") {
            if (!prefer_exact) return false;
            continue;
        }
        if (word == "cd" && !named_cd) return false;
        if (word == "!cd" && named_cd) return false;
        if (word == "cd" || word == "!cd") continue;
        names_a_shell = true;
        names_this_shell = names_this_shell || word == dialect;
    }
    return !names_a_shell || names_this_shell;
}

// The file cut into its parts, the notes left out.
std::vector<Part> parts_of(std::string_view file)
{
    std::vector<Part> parts(1);
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        const std::string_view line = file.substr(0, end);
        file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
        const std::string_view content = without_leading_blanks(line);
        if (content == each_function_mark || content == once_mark) {
            parts.push_back({content == each_function_mark, {}});
            continue;
        }
        if (content.starts_with('#') && !content.starts_with("# shellcheck ")) continue;
        (parts.back().text += line) += '\n';
    }
    return parts;
}

// The lines of a part this shell and this function are given, their marks
// taken off.
std::string kept_lines(std::string_view text, std::string_view dialect, bool named_cd, bool prefer_exact)
{
    std::string kept;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t mark = line.find(shells_mark);
        if (mark != std::string_view::npos) {
            if (!marked_for(words_of_mark(line.substr(mark + shells_mark.size())), dialect, named_cd, prefer_exact))
                continue;
            line = without_trailing_blanks(line.substr(0, mark));
        }
        (kept += line) += '\n';
    }
    return kept;
}

// tcsh's form: a backslash that ends a line, the line break and the blanks
// that begin the next line are taken out.
std::string joined_lines(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\n') {
            at = text.find_first_not_of(" \t", at + 2);
            if (at == std::string_view::npos) break;
            --at;
            continue;
        }
        out += text[at];
    }
    return out;
}

template <typename Switches>
std::string words_of(const Switches& switches)
{
    std::string words;
    for (const char* word : switches) {
        if (!words.empty()) words += ' ';
        words += word;
    }
    return words;
}

}  // namespace

std::string shell_code(const ShellCode& shell, const InitFacts& facts)
{
    // The texts, quoted; a text the shell cannot quote fails the code only
    // where a file uses it.
    std::vector<std::string_view> unquotable;
    const auto quoted = [&](std::string_view word, const std::string& text) {
        std::string out = shell.quoted(text);
        if (out.empty()) unquotable.push_back(word);
        return std::pair<std::string_view, std::string>(word, out);
    };
    Words common = shell.words;
    for (auto& word : Words{{"{JUMP}", facts.jump_name},
                            {"{PICK}", facts.pick_name},
                            {"{LIMIT}", std::to_string(completion_limit)},
                            {"{JUMP_SWITCHES}", words_of(jump_switches)},
                            {"{PICK_SWITCHES}", words_of(pick_switches)}})
        common.push_back(std::move(word));
    for (auto& word : {quoted("{JUMP_HELP}", facts.jump_help), quoted("{PICK_HELP}", facts.pick_help),
                       quoted("{VERSION}", facts.version), quoted("{KS}", facts.kaz_shell),
                       quoted("{CANNOT_RUN}", facts.cannot_run)})
        common.push_back(word);
    const auto for_function = [&](bool pick) {
        Words words = {{"{NAME}", pick ? facts.pick_name : facts.jump_name},
                       {"{SUB}", pick ? "pick" : "jump"},
                       quoted("{HELP}", pick ? facts.pick_help : facts.jump_help),
                       quoted("{SUMMARY}", pick ? facts.pick_summary : facts.jump_summary)};
        words.insert(words.end(), common.begin(), common.end());
        return words;
    };
    const Words jump_words = for_function(false), pick_words = for_function(true);

    // The text of a part for one function (or, printed once, for both).
    const auto part_code = [&](const Part& part, bool named_cd, const Words& words, std::string* code) {
        std::string text = kept_lines(part.text, shell.dialect, named_cd, facts.prefer_exact);
        if (shell.joins_lines) text = joined_lines(text);
        for (std::string_view word : unquotable)
            if (text.find(word) != std::string::npos) return false;
        *code += filled(text, words);
        return true;
    };
    const bool jump_is_cd = facts.jump_name == "cd", pick_is_cd = facts.pick_name == "cd";
    std::string code;
    for (std::string_view file : shell.files) {
        for (const Part& part : parts_of(file)) {
            const bool made = part.each_function ? part_code(part, jump_is_cd, jump_words, &code) &&
                                                       part_code(part, pick_is_cd, pick_words, &code)
                                                 : part_code(part, jump_is_cd || pick_is_cd, common, &code);
            if (!made) return {};
        }
    }
    return code;
}
