@rem kaz for cmd.exe: "kaz games" moves this window to a directory.
@rem This file is never written. Each run has the program write its moves
@rem to a .CMD file of its own in a new folder in %TEMP%, runs them there and
@rem removes both, so windows that jump at the same moment never mix moves.
@rem No SETLOCAL: the CD of the called file must outlive this one.
@if not defined TEMP (echo KAZ: TEMP is not set& exit /b 0)
@rem The run's folder by its full path: a relative or drive-relative TEMP
@rem would name another folder once the moves have changed the directory.
@rem A TEMP that is no folder is refused, since MD would make it, with its
@rem parents, and leave it behind.
@set "KAZ_TEMP="
@for %%F in ("%TEMP%") do @set "KAZ_TEMP=%%~fF"
@if not defined KAZ_TEMP goto kaz_no_folder
@if "%KAZ_TEMP:~-1%"=="\" set "KAZ_TEMP=%KAZ_TEMP:~0,-1%"
@rem Wine's IF EXIST misses a drive's root by "D:\", never by "D:\*".
@if not exist "%KAZ_TEMP%\" if not exist "%KAZ_TEMP%\*" goto kaz_no_folder
@set KAZ_TRIES=0
:kaz_new_folder
@set /a KAZ_TRIES+=1
@rem In a .CMD file SET clears ERRORLEVEL; MD sets it when the folder exists,
@rem so a folder that MD made is this run's alone. (Wine's && and || after
@rem MD go by the ERRORLEVEL before it: IF ERRORLEVEL works in both.)
@set "KAZ_RUN=%KAZ_TEMP%\kaz-%RANDOM%-%RANDOM%"
@md "%KAZ_RUN%" 2>nul
@if not errorlevel 1 goto kaz_run
@if %KAZ_TRIES% lss 20 goto kaz_new_folder
:kaz_no_folder
@echo KAZ: couldn't create a .CMD file in "%TEMP%"
@set "KAZ_TEMP=" & set "KAZ_RUN=" & set "KAZ_TRIES=" & exit /b 0
:kaz_run
@set "KAZ_TEMP=" & set "KAZ_TRIES="
@echo @rem kaz: the program cuts this file back to this line and appends the moves>"%KAZ_RUN%\kaz.cmd"
@"%~dp0kaz\kaz.exe" "%KAZ_RUN%\kaz.cmd" %*
@set KAZ_STATUS=%errorlevel%
@rem A run ended by Ctrl-C (STATUS_CONTROL_C_EXIT) moves nothing.
@if not "%KAZ_STATUS%"=="-1073741510" call "%KAZ_RUN%\kaz.cmd"
@del "%KAZ_RUN%\kaz.cmd" 2>nul & rd "%KAZ_RUN%" 2>nul
@rem The program's status is the window's: 1 after a jump.
@set "KAZ_RUN=" & set "KAZ_STATUS=" & exit /b %KAZ_STATUS%
