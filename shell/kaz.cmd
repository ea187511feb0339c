@rem kaz for cmd.exe: "kaz games" moves this window to a directory.
@rem This file is never written. Each run has the program write its moves
@rem to a .CMD file of its own in a new folder in %TEMP%, runs them there and
@rem removes both, so windows that jump at the same moment never mix moves.
@rem No SETLOCAL: the CD of the called file must outlive this one.
@if not defined TEMP (echo KAZ: TEMP is not set& exit /b 0)
@set KAZ_TRIES=0
:kaz_new_folder
@set /a KAZ_TRIES+=1
@rem In a .CMD file SET clears ERRORLEVEL; MD sets it when the folder exists,
@rem so a folder that MD made is this run's alone. (Wine's && and || after
@rem MD go by the ERRORLEVEL before it: IF ERRORLEVEL works in both.)
@set "KAZ_RUN=%TEMP%\kaz-%RANDOM%-%RANDOM%"
@md "%KAZ_RUN%" 2>nul
@if not errorlevel 1 goto kaz_run
@if %KAZ_TRIES% lss 20 goto kaz_new_folder
@echo KAZ: couldn't create a .CMD file in "%TEMP%"
@set "KAZ_RUN=" & set "KAZ_TRIES=" & exit /b 0
:kaz_run
@set "KAZ_TRIES="
@echo @rem kaz: the program cuts this file back to this line and appends the moves>"%KAZ_RUN%\kaz.cmd"
@"%~dp0kaz\kaz.exe" "%KAZ_RUN%\kaz.cmd" %*
@set KAZ_STATUS=%errorlevel%
@rem A run ended by Ctrl-C (STATUS_CONTROL_C_EXIT) moves nothing.
@if not "%KAZ_STATUS%"=="-1073741510" call "%KAZ_RUN%\kaz.cmd"
@del "%KAZ_RUN%\kaz.cmd" 2>nul & rd "%KAZ_RUN%" 2>nul
@rem The program's status is the window's: 1 after a jump.
@set "KAZ_RUN=" & set "KAZ_STATUS=" & exit /b %KAZ_STATUS%
