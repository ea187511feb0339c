@rem kaz for cmd.exe: "kaz games" moves this window to a directory.
@rem This file is never written. Each run has the program write its moves
@rem to a .CMD file of its own in a new folder in TEMP, runs them there and
@rem removes both, so windows that jump at the same moment never mix moves.
@rem No SETLOCAL: the CD the moves make must outlive this file. A jump
@rem reaches a label only by GOTO or CALL, never by running on into one:
@rem Wine's cmd.exe shows such a label line at a prompt with echo on.
@rem
@rem The first argument as the program takes it, without its quotes, for the
@rem questions answered here. The program splits its arguments at blanks
@rem only, where cmd.exe's first parameter also ends at ; , and =: so
@rem "kaz --help=x" and "kaz ;--help" are searches, as in every shell. The
@rem first word of all the arguments, quotes dropped, is that argument when
@rem the first parameter, quotes dropped, is that word too ("kaz "--help x""
@rem is a search). No comment here holds a percent sign: cmd.exe expands
@rem what follows one in a REM line too.
@set KAZ_ARG=.%*
@for /f "tokens=1" %%A in ("%KAZ_ARG:"=%") do @set "KAZ_ARG=%%A"
@set KAZ_ONE=.%1
@if not "%KAZ_ONE:"=%"=="%KAZ_ARG%" set "KAZ_ARG="
@set "KAZ_ONE="
@if "%KAZ_ARG%"=="./?" goto kaz_help
@if "%KAZ_ARG%"==".-h" goto kaz_help
@if "%KAZ_ARG%"==".--help" goto kaz_help
@if "%KAZ_ARG%"==".--version" goto kaz_version
@set "KAZ_ARG="
@rem The program's path is read once, into a variable: where a folder's
@rem name holds a percent sign, Wine's cmd.exe expands what follows it.
@set "KAZ_PROGRAM=%~dp0kaz\kaz.exe"
@if not exist "%KAZ_PROGRAM%" goto kaz_no_program
@rem Windows' cmd.exe expands a variable where a line names it, once. Wine's
@rem cmd.exe expands what the value holds once more, so there a TEMP holding
@rem a percent sign names another folder, or none, in every line that reads
@rem it (one made the command file \kaz.cmd, at the drive's root, which the
@rem run then removed). In a cmd.exe of that kind (KAZ_AGAIN) TEMP is read
@rem also as the environment holds it, and refused unless the two agree.
@set "KAZ_AGAIN=%%%%" & set "KAZ_REFUSED="
@if "%KAZ_AGAIN%"=="%%%%" (set "KAZ_AGAIN=") else set KAZ_AGAIN=1
@rem TEMP as Windows programs take it: TMP where TEMP is not set, and
@rem without the quotes a SET may have put around it. Each is read only
@rem when it is set: cmd.exe takes the replacement of an unset variable apart.
@if not defined TEMP goto kaz_temp_from_tmp
@set "KAZ_TEMP=%TEMP:"=%"
@if defined KAZ_AGAIN call :kaz_as_it_stands TEMP
@goto kaz_temp_taken
:kaz_temp_from_tmp
@if not defined TMP (echo KAZ: TEMP is not set& set "KAZ_PROGRAM=" & set "KAZ_AGAIN=" & exit /b 0)
@set "KAZ_TEMP=%TMP:"=%"
@if defined KAZ_AGAIN call :kaz_as_it_stands TMP
@goto kaz_temp_taken
:kaz_temp_taken
@if defined KAZ_REFUSED goto kaz_refused
@rem The run's folder by its full path: a relative or drive-relative TEMP
@rem would name another folder once the moves have changed the directory
@rem (and the current directory may hold a percent sign, too). A TEMP that is no folder
@rem is refused, since MD would make it, with its parents, and leave it behind.
@if not defined KAZ_TEMP goto kaz_no_folder
@for %%F in ("%KAZ_TEMP%") do @set "KAZ_TEMP=%%~fF"
@if defined KAZ_AGAIN call :kaz_as_it_stands KAZ_TEMP
@if defined KAZ_REFUSED goto kaz_refused
@set "KAZ_AGAIN="
@if "%KAZ_TEMP:~-1%"=="\" set "KAZ_TEMP=%KAZ_TEMP:~0,-1%"
@rem Wine's IF EXIST misses a drive's root by "D:\", never by "D:\*".
@if not exist "%KAZ_TEMP%\" if not exist "%KAZ_TEMP%\*" goto kaz_no_folder
@rem The folder's name begins with a period, so that no list holds it. In a
@rem .CMD file SET clears ERRORLEVEL; MD sets it when the folder exists, so
@rem a folder that MD made is this run's alone. (Wine's && and || after MD
@rem go by the ERRORLEVEL before it: IF ERRORLEVEL works in both.)
@set "KAZ_RUN=%KAZ_TEMP%\.kaz-%RANDOM%-%RANDOM%"
@md "%KAZ_RUN%" 2>nul
@if errorlevel 1 call :kaz_new_folder
@if not defined KAZ_RUN goto kaz_no_folder
@set "KAZ_TEMP="
@rem The program cuts the file back to its first line and appends the moves:
@rem whether the file grew tells whether there are any.
@echo @rem kaz: the program cuts this file back to this line and appends the moves>"%KAZ_RUN%\kaz.cmd"
@for %%F in ("%KAZ_RUN%\kaz.cmd") do @set KAZ_HEAD=%%~zF
@"%KAZ_PROGRAM%" "%KAZ_RUN%\kaz.cmd" %*
@set KAZ_STATUS=%errorlevel%
@for %%F in ("%KAZ_RUN%\kaz.cmd") do @set KAZ_SIZE=%%~zF
@rem A run ended by Ctrl-C (STATUS_CONTROL_C_EXIT) moves nothing.
@if "%KAZ_STATUS%"=="-1073741510" set "KAZ_SIZE=%KAZ_HEAD%"
@if not "%KAZ_SIZE%"=="%KAZ_HEAD%" call :kaz_moves
@rem A CD that fails sets ERRORLEVEL, and so does a line that cannot enter.
@if errorlevel 1 set "KAZ_SIZE=%KAZ_HEAD%"
@del "%KAZ_RUN%\kaz.cmd" 2>nul & rd "%KAZ_RUN%" 2>nul
@rem The status is 1 after a jump, one the program reported (not one up
@rem with ..) whose moves all worked, and 0 otherwise, whatever the program
@rem ended with (Wine's CALL turns every other status into 1). KAZ_ECHO=1
@rem asks for the directory after a move, which CD alone prints.
@if "%KAZ_SIZE%"=="%KAZ_HEAD%" set KAZ_STATUS=0
@if not "%KAZ_STATUS%"=="1" set KAZ_STATUS=0
@if not "%KAZ_SIZE%"=="%KAZ_HEAD%" if "%KAZ_ECHO%"=="1" cd
@set "KAZ_PROGRAM=" & set "KAZ_RUN=" & set "KAZ_HEAD=" & set "KAZ_SIZE=" & set "KAZ_STATUS=" & exit /b %KAZ_STATUS%

@rem The moves, run from a CALLed label without CALL of their own: the file
@rem takes the label's place and returns where it was called. CALL would
@rem read the file's path once more, doubling its carets and expanding
@rem what stands between two percent signs. The EXIT is reached only when
@rem the file could not be run.
:kaz_moves
@"%KAZ_RUN%\kaz.cmd"
@exit /b 1

@rem Another name for the run's folder when the first one was taken.
:kaz_new_folder
@set /a KAZ_TRIES+=1
@set "KAZ_RUN=%KAZ_TEMP%\.kaz-%RANDOM%-%RANDOM%"
@md "%KAZ_RUN%" 2>nul
@if not errorlevel 1 (set "KAZ_TRIES=" & exit /b 0)
@if %KAZ_TRIES% lss 19 goto kaz_new_folder
@set "KAZ_RUN=" & set "KAZ_TRIES=" & exit /b 0

:kaz_no_folder
@echo KAZ: couldn't create a .CMD file in "%KAZ_TEMP%"
@set "KAZ_PROGRAM=" & set "KAZ_TEMP=" & set "KAZ_AGAIN=" & exit /b 0

@rem In a cmd.exe that expands values again: whether the variable the
@rem argument names (TEMP, TMP or KAZ_TEMP) reads the same expanded as it
@rem stands (delayed expansion reads it so, in Wine's cmd.exe too). It does
@rem not when it holds a percent sign, and then KAZ_REFUSED names it. A value
@rem that begins with a quote is compared in its own quotes, any other in
@rem quotes put around it; a comparison cmd.exe cannot parse is no match.
:kaz_as_it_stands
@setlocal EnableDelayedExpansion
@set "KAZ_VALUE=!%1!"
@set KAZ_REFUSED=%1
@set "KAZ_FIRST=%KAZ_VALUE:~0,1%"
@if not "%KAZ_FIRST:"=%"=="" if "!KAZ_VALUE!"=="%KAZ_VALUE%" set "KAZ_REFUSED="
@if "%KAZ_FIRST:"=%"=="" if !KAZ_VALUE!==%KAZ_VALUE% set "KAZ_REFUSED="
@endlocal & set "KAZ_REFUSED=%KAZ_REFUSED%"
@exit /b 0

:kaz_refused
@setlocal EnableDelayedExpansion
@echo KAZ: couldn't create a .CMD file in "!%KAZ_REFUSED%!"
@endlocal
@set "KAZ_PROGRAM=" & set "KAZ_TEMP=" & set "KAZ_AGAIN=" & set "KAZ_REFUSED=" & exit /b 0

:kaz_no_program
@echo KAZ: couldn't find the program "%KAZ_PROGRAM%"
@set "KAZ_PROGRAM=" & exit /b 0

:kaz_version
@set "KAZ_ARG="
@echo kaz @PROJECT_VERSION@
@exit /b 0

:kaz_help
@set "KAZ_ARG="
@echo KAZ v@PROJECT_VERSION@
@echo.
@echo Usage:    kaz [-y] [-m[^<drive^>]] {.} [[^<drive^>.]^<search_string^>]
@echo Examples: kaz ..., kaz games, kaz -m, kaz -y c./os2.sys
@echo ^<Switches^>
@echo   y: answer 'yes' to prompts
@echo   m: compile directory list
@echo      m^<drive^>: compile list for drive ^<drive^>
@echo ^<Notes^>
@echo   - you may use '/' in place of '\'
@echo       i.e. kaz /games/id/doom
@echo   - the period ('.') is a wildcard much like '*' in UNIX
@echo       i.e. kaz games.doom
@echo   - prefix '/' or '\' means 'match beginning at root'
@echo ^<Shell^>
@echo   kaz /?, -h, --help: this text; kaz --version: the version
@echo Documents: docs/usage.md ("cmd.exe (Windows)") and README.md in the source
@exit /b 0
