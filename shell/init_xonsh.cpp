// The xonsh aliases, loaded by execx($(kaz-shell init xonsh)). tempfile's
// mkstemp creates the command file (new, private, opened), so the jump is
// the one call of the other shells: kaz-shell jump on that file, run as a
// xonsh subprocess with the terminal its own, then the line it left is read
// through the descriptor still open, and xonsh's own cd moves the shell.
// The arguments reach kaz-shell as a list, never as text parsed again; the
// code is plain ASCII whatever bytes the paths hold.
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
    "__kaz_define()\n"
    "del __kaz_define\n";

// An ASCII str literal: the texts here are ASCII but for the paths in them.
std::string text_literal(const std::string& text) { return "__import__('os').fsdecode(" + python_quoted(text) + ")"; }

}  // namespace

std::string xonsh_init(const InitFacts& facts)
{
    return filled(code_template, {{"{KS}", python_quoted(facts.kaz_shell)},
                                  {"{CANNOT_RUN}", python_quoted(facts.cannot_run)},
                                  {"{VERSION}", text_literal(facts.version)},
                                  {"{HELP}", text_literal(facts.jump_help)},
                                  {"{PICK_HELP}", text_literal(facts.pick_help)},
                                  {"{NAME}", text_literal(facts.jump_name)},
                                  {"{PICK}", text_literal(facts.pick_name)}});
}
