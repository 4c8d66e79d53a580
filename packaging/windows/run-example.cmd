@echo off
rem Runs zark.exe on the example truss in a copy of its own, so that
rem examples\truss stays as it came: example-run\truss beside this script,
rem made anew each time, with example-run\work_dir.dat naming it. ZARK
rem starts in example-run and takes truss.inc as its loading file.
setlocal
set "here=%~dp0"
set "run=%here%example-run"
if exist "%run%" rmdir /s /q "%run%"
mkdir "%run%\truss"
if errorlevel 1 exit /b 1
for %%f in (COMKOR.DAT truss.inc truss.lst nei.unf x0.unf) do copy /y "%here%examples\truss\%%f" "%run%\truss\" >nul
if not exist "%run%\truss\x0.unf" exit /b 1
>"%run%\work_dir.dat" echo %run%\truss
pushd "%run%"
"%here%zark.exe" truss.inc
set "status=%errorlevel%"
popd
echo.
echo run-example: zark ended with exit status %status%; its outputs are in
echo   %run%\truss
echo and should equal those in
echo   %here%examples\truss\expected
echo but for the dates and times in truss.lst.
exit /b %status%
