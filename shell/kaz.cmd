@"%~dp0kaz.exe" "%~f0" %*
