# The jump and the picking alias for xonsh, and their Tab completion;
# kaz-shell init prints them with the words filled in (README.md in this
# folder says how). They are loaded by execx($(kaz-shell init xonsh)).
#
# tempfile's mkstemp creates the command file (new, private, of a random
# name, opened), so the jump is the one call of the other shells: kaz-shell
# jump on that file, run as a xonsh subprocess with the terminal its own,
# then the line it left (empty when the shell stays) is read through the
# descriptor still open, and xonsh's own cd moves the shell. Status 0 or 1
# means "go to the line"; 126 or 127 means kaz-shell itself could not be
# run, and a file that kaz-shell could not remove (kill -9) is removed. The
# arguments reach kaz-shell as a list, never as text parsed again; every
# text filled in is a Python expression of plain ASCII whatever bytes the
# paths hold.
#
# An alias named cd stands in for xonsh's cd: no argument, "-", -P, -N (the
# directory stack), a directory and a name xonsh's cd finds through CDPATH
# go to it, with its messages and its status; anything else is a jump. With
# KAZ_ECHO=1 the alias prints the directory after a move, as kaz-shell shows
# it on a second line (control characters escaped); a failed write of it
# changes no status: the move was made.
$KAZ_PREFER_EXACT = '1'  #@ prefer-exact
def __kaz_define():
    import os, re, sys, tempfile
    from xonsh.dirstack import cd
    kaz_shell = {KS}

    def run(sub, args, stdout, stderr):
        if not (os.path.isfile(kaz_shell) and os.access(kaz_shell, os.X_OK)):
            print({CANNOT_RUN}, file=stderr)
            return 1
        folder = __xonsh__.env.get('TMPDIR') or '/tmp'
        try:
            fd, path = tempfile.mkstemp(prefix='kaz.', dir=folder)
        except OSError:
            print("kaz-shell: couldn't create a command file in '%s'" % folder, file=stderr)
            return 1
        try:
            run_ = ![@(kaz_shell) @(sub) @(path) @(list(args))]
            status = run_.returncode
            # xonsh gives 0 for a process a signal ended; its proc knows the signal.
            signal = getattr(run_.proc, 'signal', None)
            if signal:
                status = 128 + signal[0]
            left = b''
            while True:
                chunk = os.read(fd, 65536)
                if not chunk:
                    break
                left += chunk
        finally:
            os.close(fd)
        if status < 0:
            status = 128 - status
        if status in (126, 127):
            print({CANNOT_RUN}, file=stderr)
        if status > 1:
            try:
                os.remove(path)
            except OSError:
                pass
        lines = (left[:-1] if left.endswith(b'\n') else left).split(b'\n')
        directory, shown = os.fsdecode(lines[0]), os.fsdecode(b'\n'.join(lines[1:]))
        if status in (0, 1) and directory:
            moved = cd([directory])
            if moved and len(moved) > 2 and moved[2]:
                if moved[1]:
                    print(moved[1], end='', file=stderr)
                status = 1
            elif shown:
                try:
                    print(shown, file=stdout, flush=True)
                except OSError as error:
                    print("kaz-shell: couldn't print the directory moved to: %s" % error.strerror, file=stderr)
        return status

    def shell_cd(args, stderr=None):
        """xonsh's own cd, for an alias named cd: its status, and its message
        on stderr unless there is none to write it to."""
        _, err, status = (tuple(cd(list(args)) or ()) + (None, None, 0))[:3]
        if err and stderr:
            print(err, end='', file=stderr)
        return status or 0

    def for_the_shell_cd(args):
        """Whether the words are for xonsh's cd rather than a jump."""
        if not args or args[0] in ('-', '-P') or re.fullmatch(r'-[0-9]+', args[0]):
            return True
        return os.path.isdir(os.path.expanduser(args[0]))

    def function(sub, name, help_text):
        def alias(args, stdin=None, stdout=None, stderr=None):
            stdout, stderr = stdout or sys.stdout, stderr or sys.stderr
            if name == 'cd' and for_the_shell_cd(args):
                return shell_cd(args, stderr)
            if args and args[0] in ('-h', '--help', '--version'):
                print({VERSION} if args[0] == '--version' else help_text, file=stdout)
                return 0
            if name == 'cd' and shell_cd(args) == 0:
                return 0
            return run(sub, args, stdout, stderr)
        return alias

    aliases['{JUMP}'] = function('jump', '{JUMP}', {JUMP_HELP})
    aliases['{PICK}'] = function('pick', '{PICK}', {PICK_HELP})

    # Tab: the words kaz-shell list gives for the text typed, each shown
    # with its path; never the file names, which would turn "Docu" into
    # "Documents/", a text that matches inside Documents. A word that xonsh
    # would read as more than text ($NAME expands even in quotes, globs,
    # Python) goes on the line as a Python string, @('...').
    try:
        import subprocess
        from xonsh.completers.completer import add_one_completer
        from xonsh.completers.tools import RichCompletion, contextual_command_completer_for
    except ImportError:
        return
    plain = re.compile(r'[\w./:,+=%-]+')

    def on_line(word):
        return word if plain.fullmatch(word) and not word.startswith('~') else '@(%r)' % word

    def completer(name, switches):
        @contextual_command_completer_for(name)
        def complete(command):
            typed = command.prefix
            found = []
            if typed.startswith('-'):
                found = [RichCompletion(s, prefix_len=len(command.raw_prefix), append_space=True)
                         for s in switches if s.startswith(typed)]
            elif typed and not typed.startswith('.'):
                try:
                    listed = subprocess.run([kaz_shell, 'list', '--complete', '--limit', '{LIMIT}', '--', typed],
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
                except OSError:
                    listed = b''
                for line in os.fsdecode(listed).splitlines():
                    word, _, path = line.partition('\t')
                    found.append(RichCompletion(on_line(word), prefix_len=len(command.raw_prefix),
                                                display=word, description=path, append_space=True))
            if not found:
                raise StopIteration  # and no file names either
            return set(found), len(command.raw_prefix)
        return complete

    add_one_completer('kaz_{JUMP}', completer('{JUMP}', '{JUMP_SWITCHES}'.split()), 'start')
    add_one_completer('kaz_{PICK}', completer('{PICK}', '{PICK_SWITCHES}'.split()), 'start')

__kaz_define()
del __kaz_define
