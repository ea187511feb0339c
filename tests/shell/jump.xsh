# End-to-end test of the aliases in xonsh.
# Run as: xonsh --no-rc jump.xsh KAZ_SHELL
# Loads them as users do, execx() of what kaz-shell init xonsh prints. Builds
# its own drive map and home in a temporary folder (tree.txt); never touches
# the real home directory. The jumps every shell makes are in cases.tsv;
# this script adds what is xonsh's own.
import os
import shutil
import subprocess
import sys
import tempfile

kaz_shell = os.path.abspath($ARGS[1])
here = os.path.dirname(os.path.abspath($ARGS[0]))
base = tempfile.mkdtemp(prefix='kaz-shell-test.')


def rows(name):
    """The lines of one of the tables beside this script, without its notes."""
    with open(os.path.join(here, name)) as table:
        return [line.rstrip('\n') for line in table if line.strip() and not line.startswith('#')]


for d in rows('tree.txt'):
    os.makedirs(os.path.join(base, d))
$HOME = os.environ['HOME'] = base + '/home'  # xonsh's cd reads the process's own
$KAZ_DRIVES = 'C=' + base + '/c:D=' + base + '/d'
$TMPDIR = base + '/tmp'
results = {'passed': 0, 'failed': 0}

def check(what, expected, actual):
    if expected == actual:
        print('ok   ' + what)
        results['passed'] += 1
    else:
        print('FAIL %s: expected %r, got %r' % (what, expected, actual))
        results['failed'] += 1

def ended(p):
    """A captured run, once it has ended."""
    p.end()
    return p

def printed(*args):
    """What kaz-shell prints to standard output. Read through Python's
    subprocess, not $(): under load xonsh's $() now and then returns an empty
    string for a program that printed its text."""
    return subprocess.run([str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout

def leftovers():
    return os.listdir(base + '/tmp')

# xonsh runs a program whose file names isatty, tcgetattr and tcsetattr as
# one that needs the terminal, and its $() then loses part of such a
# program's output now and then on a loaded machine: the init code of
# execx($(kaz-shell init xonsh)) among them. kaz-shell must be one it runs
# as any other program.
check('kaz-shell runs as a threadable program', True, __xonsh__.commands_cache.predict_threadable([kaz_shell]))
execx(printed(kaz_shell, 'init', 'xonsh'))

def run_table(name):
    """The jumps of a table, from drive C's root. A directory that begins
    with / is itself; an argument that begins with ~/ is given as xonsh
    gives it."""
    cd @(base + '/c')
    for row in rows(name):
        status, where, *command = row.split('\t')
        what = ' '.join(command)
        command = [os.path.expanduser(word) if word.startswith('~/') else word for word in command]
        check(what + ': status', int(status), ![@(command) > /dev/null].returncode)
        check(what + ': where', where if where.startswith('/') else base + '/' + where, $PWD)


run_table('cases.tsv')
# The same aliases named cd stand in for xonsh's cd; -P is an option of its own.
own_cd = aliases['cd']
execx(printed(kaz_shell, 'init', 'xonsh', '--cmd', 'cd'))
$CDPATH = ['.', $HOME]
run_table('cd_cases.tsv')
del $CDPATH
cd @(base + '/c/Games/Id')
cd -P .. > /dev/null
check("cd -P ..: xonsh's option", base + '/c/Games', $PWD)
aliases['cd'] = own_cd
check('the working directory follows', $PWD, os.getcwd())
check('command files removed', [], leftovers())
check('a text is never code', [], [d for d, _, names in os.walk(base) if 'pwned' in names])

# What --help, -h and --version print (the table shows that the aliases
# answer them themselves and stay).
version = printed(kaz_shell, '--version').strip().replace('kaz-shell ', '')
cd @(base + '/c')
help_text = ended(!(kaz --help)).out
check('--help: the usage text', True, 'Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]' in help_text)
check('--help: where the manual is', True, 'Manual:    man kaz' in help_text)
check('-h is --help', help_text, ended(!(kaz -h)).out)
check('--version', 'kaz ' + version + '\n', ended(!(kaz --version)).out)
check('kazi --help', True, 'Usage:    kazi [[<drive>.]<search_string>]' in ended(!(kazi --help)).out)

# No PATH: a jump needs no command of the system.
cd @(base + '/c')
saved_path = $PATH
$PATH = [base + '/empty']
st = ![kaz games].returncode
$PATH = saved_path
check('no PATH: status', 0, st)
check('no PATH: jumps', base + '/c/Games', $PWD)

# The command file cannot be created: the function says where, and fails.
cd @(base + '/c')
$TMPDIR = base + '/none'
p = ended(!(kaz games))
$TMPDIR = base + '/tmp'
check('no temporary folder: status', 1, p.returncode)
check('no temporary folder: message', "kaz-shell: couldn't create a command file in '%s/none'\n" % base, p.err)
check('no temporary folder: stays', base + '/c', $PWD)

# kaz-shell moved away after the aliases were loaded.
os.mkdir(base + '/moved')
shutil.copy(kaz_shell, base + '/moved/kaz-shell')
execx(printed(base + '/moved/kaz-shell', 'init', 'xonsh'))
os.remove(base + '/moved/kaz-shell')
p = ended(!(kaz games))
check('kaz-shell gone: status', 1, p.returncode)
check('kaz-shell gone: message', "kaz-shell: cannot run '%s/moved/kaz-shell': it was moved or deleted; load the function again from where it is now\n" % base, p.err)
check('kaz-shell gone: stays', base + '/c', $PWD)
execx(printed(kaz_shell, 'init', 'xonsh'))

# Other names: Python's keywords are refused, others work (cd included:
# the alias moves with xonsh's own cd function, not the alias).
for option in ['--cmd', '--pick-cmd']:
    for name in ['jump', 'cd', 'ls', 'if', 'aliases', '__kaz_x']:
        code = printed(kaz_shell, 'init', 'xonsh', option, name)
        refused = code == ''
        check('%s %s refused' % (option, name), name in ('if', 'aliases', '__kaz_x'), refused)
        if not refused:
            own = aliases.get(name)
            cd @(base + '/c')
            execx(code)
            ![@(name) games]
            check('%s %s works' % (option, name), base + '/c/Games', $PWD)
            if own is None:
                aliases.pop(name)
            else:
                aliases[name] = own
execx(printed(kaz_shell, 'init', 'xonsh'))
cd @(base + '/c')
![kaz games]
check('cd after --cmd cd was unloaded', base + '/c/Games', $PWD)

# The aliases loaded from a copy of kaz-shell that a script then takes the
# place of: kaz-shell ended by a signal (kill -9) leaves nothing behind.
cd @(base + '/c')
shutil.copy(kaz_shell, base + '/moved/kaz-shell')
execx(printed(base + '/moved/kaz-shell', 'init', 'xonsh'))
with open(base + '/moved/kaz-shell', 'w') as script:
    script.write('#!/bin/sh\nkill -9 $$\n')
check('kill -9: status', 137, ![kaz games].returncode)
check('kill -9: stays', base + '/c', $PWD)
check('kill -9: nothing left', [], leftovers())
execx(printed(kaz_shell, 'init', 'xonsh'))

# KAZ_ECHO=1 prints where a move led, on a line of its own after the move,
# on standard output; nothing is printed without a move, or without it.
cd @(base + '/c')
$KAZ_ECHO = '1'
check('KAZ_ECHO=1: the directory', base + '/c/Games\n', ended(!(kaz games)).out)
check('KAZ_ECHO=1: moves', base + '/c/Games', $PWD)
check('KAZ_ECHO=1 after no move', [], [line for line in ended(!(kaz zzz)).out.splitlines() if not line.startswith('KAZ: ')])
for value in ['', '0', 'yes']:
    $KAZ_ECHO = value
    check('KAZ_ECHO=' + value, '', ended(!(kaz games)).out)
# A control character in the name is printed escaped, as kaz-shell list
# shows it; a write of the line that fails (a full output) changes no
# status: the move was made.
$KAZ_ECHO = '1'
os.mkdir(base + '/c/ansi\x1b[31m')
ended(!(kaz -m))
check('KAZ_ECHO=1: a control escaped', base + '/c/ansi\\x1b[31m\n', ended(!(kaz ansi)).out)
cd @(base + '/c')
full = ended(!(kaz games > /dev/full))
check("KAZ_ECHO=1, output full: the move's status", (0, base + '/c/Games'), (full.returncode, $PWD))
del $KAZ_ECHO

check('command files removed at the end', [], leftovers())
cd /
shutil.rmtree(base)
print('%d passed, %d failed' % (results['passed'], results['failed']))
sys.exit(1 if results['failed'] else 0)
