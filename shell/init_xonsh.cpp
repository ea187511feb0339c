// The xonsh aliases and their Tab completion, loaded by
// execx($(kaz-shell init xonsh)). tempfile's mkstemp creates the command file
// (new, private, opened), so the jump is the one call of the other shells:
// kaz-shell jump on that file, run as a xonsh subprocess with the terminal
// its own, then the line it left is read through the descriptor still open,
// and xonsh's own cd moves the shell. The arguments reach kaz-shell as a
// list, never as text parsed again; the code is plain ASCII whatever bytes
// the paths hold.
#include <string>

#include "shell/init.h"

namespace {

constexpr const char* code_template =
    "def __kaz_define():\n"
    "    import os, sys, tempfile\n"
    "    from xonsh.dirstack import cd\n"

    "    kaz_shell = os.fsdecode({KS})\n"
    "\n"
    "    def run(sub, args, stderr):\n"
    "        if not (os.path.isfile(kaz_shell) and os.access(kaz_shell, os.X_OK)):\n"
    "            print(os.fsdecode({CANNOT_RUN}), file=stderr)\n"
    "            return 1\n"
    "        folder = __xonsh__.env.get('TMPDIR') or '/tmp'\n"
    "        try:\n"
    "            fd, path = tempfile.mkstemp(prefix='kaz.', dir=folder)\n"
    "        except OSError:\n"
    "            print(\"kaz-shell: couldn't create a command file in '%s'\" % folder, file=stderr)\n"
    "            return 1\n"
    "        try:\n"
    "            run_ = ![@(kaz_shell) @(sub) @(path) @(list(args))]\n"
    "            status = run_.returncode\n"
    "            # xonsh gives 0 for a process a signal ended; its proc knows the signal.\n"
    "            signal = getattr(run_.proc, 'signal', None)\n"
    "            if signal:\n"
    "                status = 128 + signal[0]\n"
    "            left = b''\n"
    "            while True:\n"
    "                chunk = os.read(fd, 65536)\n"
    "                if not chunk:\n"
    "                    break\n"
    "                left += chunk\n"
    "        finally:\n"
    "            os.close(fd)\n"
    "        if status < 0:\n"
    "            status = 128 - status\n"
    "        if status in (126, 127):\n"
    "            print(os.fsdecode({CANNOT_RUN}), file=stderr)\n"
    "            try:\n"
    "                os.remove(path)\n"
    "            except OSError:\n"
    "                pass\n"
    "        directory = os.fsdecode(left[:-1] if left.endswith(b'\\n') else left)\n"
    "        if status in (0, 1) and directory:\n"
    "            moved = cd([directory])\n"
    "            if moved and len(moved) > 2 and moved[2]:\n"
    "                if moved[1]:\n"
    "                    print(moved[1], end='', file=stderr)\n"
    "                status = 1\n"
    "        return status\n"
    "\n"
    "    def function(sub, help_text):\n"

    "        def alias(args, stdin=None, stdout=None, stderr=None):\n"
    "            if args and args[0] in ('-h', '--help', '--version'):\n"
    "                print({VERSION} if args[0] == '--version' else help_text, file=stdout or sys.stdout)\n"
    "                return 0\n"
    "            return run(sub, args, stderr or sys.stderr)\n"
    "        return alias\n"
    "\n"
    "    aliases[{NAME}] = function('jump', {HELP})\n"
    "    aliases[{PICK}] = function('pick', {PICK_HELP})\n"
    "\n"
    // Tab: the words kaz-shell list gives for the text typed, each shown
    // with its path; never the file names, which would turn "Docu" into
    // "Documents/", a text that matches inside Documents. A word that xonsh
    // would read as more than text ($NAME expands even in quotes, globs,
    // Python) goes on the line as a Python string, @('...').
    "    try:\n"
    "        import re, subprocess\n"
    "        from xonsh.completers.completer import add_one_completer\n"
    "        from xonsh.completers.tools import RichCompletion, contextual_command_completer_for\n"
    "    except ImportError:\n"
    "        return\n"
    "    plain = re.compile(r'[\\w./:,+=%-]+')\n"
    "\n"
    "    def on_line(word):\n"
    "        return word if plain.fullmatch(word) and not word.startswith('~') else '@(%r)' % word\n"
    "\n"
    "    def completer(name, switches):\n"
    "        @contextual_command_completer_for(name)\n"
    "        def complete(command):\n"
    "            typed = command.prefix\n"
    "            found = []\n"
    "            if typed.startswith('-'):\n"
    "                found = [RichCompletion(s, prefix_len=len(command.raw_prefix), append_space=True)\n"
    "                         for s in switches if s.startswith(typed)]\n"
    "            elif typed and not typed.startswith('.'):\n"
    "                try:\n"
    "                    listed = subprocess.run([kaz_shell, 'list', '--complete', '--limit', '{LIMIT}', '--', typed],\n"
    "                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout\n"
    "                except OSError:\n"
    "                    listed = b''\n"
    "                for line in os.fsdecode(listed).splitlines():\n"
    "                    word, _, path = line.partition('\\t')\n"
    "                    found.append(RichCompletion(on_line(word), prefix_len=len(command.raw_prefix),\n"
    "                                                display=word, description=path, append_space=True))\n"
    "            if not found:\n"
    "                raise StopIteration  # and no file names either\n"
    "            return set(found), len(command.raw_prefix)\n"
    "        return complete\n"
    "\n"
    "    add_one_completer('kaz_' + {NAME}, completer({NAME}, [{JUMP_SWITCHES}]), 'start')\n"
    "    add_one_completer('kaz_' + {PICK}, completer({PICK}, [{PICK_SWITCHES}]), 'start')\n"
    "\n"
    "__kaz_define()\n"
    "del __kaz_define\n";

// An ASCII str literal: the texts here are ASCII but for the paths in them.
std::string text_literal(const std::string& text) { return "__import__('os').fsdecode(" + python_quoted(text) + ")"; }

template <typename Words>
std::string switch_literals(const Words& switches)
{
    std::string out;
    for (const char* word : switches) out += std::string(out.empty() ? "" : ", ") + "'" + word + "'";
    return out;
}

}  // namespace

std::string xonsh_init(const InitFacts& facts)
{
    return filled(code_template, {{"{KS}", python_quoted(facts.kaz_shell)},
                                  {"{CANNOT_RUN}", python_quoted(facts.cannot_run)},
                                  {"{VERSION}", text_literal(facts.version)},
                                  {"{HELP}", text_literal(facts.jump_help)},
                                  {"{PICK_HELP}", text_literal(facts.pick_help)},
                                  {"{NAME}", text_literal(facts.jump_name)},
                                  {"{PICK}", text_literal(facts.pick_name)},
                                  {"{LIMIT}", std::to_string(completion_limit)},
                                  {"{JUMP_SWITCHES}", switch_literals(jump_switches)},
                                  {"{PICK_SWITCHES}", switch_literals(pick_switches)}});
}
