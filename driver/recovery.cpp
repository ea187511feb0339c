#include "dirlist/dirlist.h"
#include "driver/driver.h"
#include "search/argument.h"

namespace {

enum class Answer { yes, no, interrupted };

// The question, unless "-y" answered it in advance. A key typed before the
// question was shown must not answer it.
Answer ask_to_recompile(Session& session)
{
    if (session.yes_flag) return Answer::yes;
    session.keys.discard_waiting_keys();
    session.console.write("KAZ: recompile and retry [Y/n]: ");
    const KeyPress key = session.keys.read_key();
    if (key.kind == KeyPress::Kind::interrupted) return Answer::interrupted;
    if (key.code == 'n' || key.code == 'N') return Answer::no;
    session.console.write("Y\n");
    return Answer::yes;
}

}  // namespace

std::optional<Outcome> handle_not_found(Session& session, const SearchTarget& target)
{
    // Once any list has been compiled in this run, a retry cannot help.
    if (session.compiled_flag) return Outcome::ended("KAZ: match not found\n");
    // The drive prefix is not shown.
    session.console.write("KAZ: couldn't find '" + controls_escaped(target.text) + "'\n");
    switch (ask_to_recompile(session)) {
    case Answer::interrupted:
        return Outcome::interrupted();
    case Answer::no:
        return Outcome::ended("N\n");
    case Answer::yes:
        break;
    }
    Outcome compiled = compile_list(session, target.drive);
    if (compiled.ends_run()) return compiled;
    return std::nullopt;
}
