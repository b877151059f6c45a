; The Windows installer: the program for every user of the machine, by
; default in Program Files, a Start menu entry named as the desktop entry,
; and an uninstaller (also under Apps and Features) that removes what this
; installed and leaves the files each user's program made in their own
; folder. Made in two steps, since an uninstaller carries the version block
; of the program that writes it:
;   makensis -DUNINSTALLER_MAKER -DVERSION=1.0.0 -DCOPYRIGHT="2026 Brisquel" -DICON=FILE.ico
;            -DOUTPUT=MAKER.exe -DUNINSTALLER=C:\...\uninstall.exe installer.nsi
; makes a program that, run, writes the uninstaller to UNINSTALLER and ends
; (with status 2, that of a script's Quit); then
;   makensis -DVERSION=1.0.0 -DCOPYRIGHT="2026 Brisquel" -DICON=FILE.ico -DTERMS=FILE.txt
;            -DPROGRAM=FOLDER -DOUTPUT=SETUP.exe installer.nsi
; makes the installer. FOLDER holds drawing-backup.exe,
; drawing-backup-unattended.exe and uninstall.exe; TERMS is the program's
; terms, shown before anything is installed.
;
; Exit status of a silent (/S) run, setup or uninstaller: 0 done; 2 refused,
; nothing changed: the program is running from the installation (its window
; or a backup), or setup would put an older version over a newer one.
!ifndef VERSION | COPYRIGHT | ICON | OUTPUT
  !error "VERSION, COPYRIGHT, ICON and OUTPUT must be defined"
!endif
!ifdef UNINSTALLER_MAKER
  !ifndef UNINSTALLER
    !error "UNINSTALLER must be defined"
  !endif
!else ifndef PROGRAM | TERMS
  !error "PROGRAM and TERMS must be defined"
!endif

; A 64-bit installer: the program is one, and a Wine with only its 64-bit
; loader cannot start the 32-bit stub at all.
Target amd64-unicode
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include MUI2.nsh

!define PRODUCT "Brisquel Drawing Backup"
!define MAKER "Brisquel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\BrisquelDrawingBackup"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define WINDOW_PROGRAM "drawing-backup.exe"
!define UNATTENDED_PROGRAM "drawing-backup-unattended.exe"
!define UNINSTALLER_NAME "uninstall.exe"
!define REFUSED 2

Name "${PRODUCT}"
OutFile "${OUTPUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An update goes where the program is, wherever it was installed.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor zlib
ShowInstDetails nevershow
ShowUninstDetails nevershow
; A file that cannot be replaced is never skipped: setup stops rather than
; leave an old program beside the new files.
AllowSkipFiles off

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${COPYRIGHT}"
!ifdef UNINSTALLER_MAKER
  VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Uninstaller"
!else
  VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
!endif
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

; Sets $0 to "running" when Windows refuses to open `file` for writing, as
; it refuses for a program that is running.
!macro MARK_IF_RUNNING file
  ${If} ${FileExists} "${file}"
    ClearErrors
    FileOpen $1 "${file}" a
    ${If} ${Errors}
      StrCpy $0 running
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend

; Whether a program of the installation is running (its window, or a backup
; of either entry): asks the user to close it (Retry / Cancel; Cancel under
; /S) and sets $0 to "closed" or "running".
!macro WAIT_UNTIL_CLOSED_FUNCTION prefix
Function ${prefix}WaitUntilClosed
  retry:
  StrCpy $0 closed
  !insertmacro MARK_IF_RUNNING "$INSTDIR\${WINDOW_PROGRAM}"
  !insertmacro MARK_IF_RUNNING "$INSTDIR\${UNATTENDED_PROGRAM}"
  ${If} $0 == running
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is running: its window is open or a backup is going on.$\r$\n$\r$\nClose it (or let the backup end), then press Retry." \
      /SD IDCANCEL IDRETRY retry
  ${EndIf}
FunctionEnd
!macroend

!ifdef UNINSTALLER_MAKER

; The uninstaller's own pages: confirm, remove, and a finish page that says
; when Windows must restart to remove what was in use.
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} has been removed from your computer; the selection and the log each user's program kept are left in that user's folder.$\r$\n$\r$\nClick Finish to close the uninstaller."
!define MUI_FINISHPAGE_TEXT_REBOOT "Some files of ${PRODUCT} were in use and will be removed when Windows next starts. Its entry in Apps and Features stays until then: run the uninstaller once more after the restart to remove it."
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  WriteUninstaller "${UNINSTALLER}"
  Quit
FunctionEnd

Section
SectionEnd

!insertmacro WAIT_UNTIL_CLOSED_FUNCTION un.

Function un.onInit
  SetShellVarContext all
  SetRegView 64
  Call un.WaitUntilClosed
  ${If} $0 == running
    SetErrorLevel ${REFUSED}
    Quit
  ${EndIf}
FunctionEnd

; Only what the installer put there: the user's selection files and log are
; in the user's own folder, and anything else someone put in the program's
; folder keeps it (RMDir leaves a folder that is not empty). A program file
; in use (started in the moment since the uninstaller looked) goes when
; Windows next starts; until then the uninstaller and the entry stay, so that
; nothing of the installation is left without a way to remove it.
Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete /REBOOTOK "$INSTDIR\${WINDOW_PROGRAM}"
  Delete /REBOOTOK "$INSTDIR\${UNATTENDED_PROGRAM}"
  ${If} ${RebootFlag}
    DetailPrint "Files in use are removed when Windows next starts."
  ${Else}
    Delete "$INSTDIR\${UNINSTALLER_NAME}"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd

!else

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${TERMS}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

!insertmacro WAIT_UNTIL_CLOSED_FUNCTION ""

; An older version over a newer one only when the user says so.
Function .onInit
  SetShellVarContext all
  SetRegView 64
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ${VersionCompare} "${VERSION}" $0 $1
    ${If} $1 == 2
      MessageBox MB_YESNO|MB_ICONQUESTION \
        "${PRODUCT} $0 is installed, which is newer than this version, ${VERSION}.$\r$\n$\r$\nInstall the older version over it?" \
        /SD IDNO IDYES older
      SetErrorLevel ${REFUSED}
      Quit
      older:
    ${EndIf}
  ${EndIf}
FunctionEnd

; As the user, in the user's own Documents, not in the installation.
Function RunProgram
  SetShellVarContext current
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\${WINDOW_PROGRAM}"'
  SetShellVarContext all
FunctionEnd

; The Start menu entry starts the program in the user's Documents: its
; folder lists then open there, not in the installation. CreateShortCut
; takes its folder from the output path, one literal folder; the entry
; needs each user's own, which the shell expands when it starts it.
Function StartShortcutInDocuments
  System::Call "ole32::CoCreateInstance(g '{00021401-0000-0000-C000-000000000046}', p 0, i 1, g '{000214F9-0000-0000-C000-000000000046}', *p .r1) i .r0"
  ${If} $0 = 0
    System::Call "$1->0(g '{0000010b-0000-0000-C000-000000000046}', *p .r2) i .r0"
    ${If} $0 = 0
      System::Call "$2->5(w '${SHORTCUT}', i 0) i .r0"
      ${If} $0 = 0
        System::Call "$1->9(w '%USERPROFILE%\Documents')"
        System::Call "$2->6(w '${SHORTCUT}', i 1) i .r0"
      ${EndIf}
      System::Call "$2->2()"
    ${EndIf}
    System::Call "$1->2()"
  ${EndIf}
  ${If} $0 <> 0
    DetailPrint "The Start menu entry starts in the installation folder (error $0)."
  ${EndIf}
FunctionEnd

Section "Program"
  Call WaitUntilClosed
  ${If} $0 == running
    SetErrorLevel ${REFUSED}
    Abort "${PRODUCT} is running; nothing was changed."
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${PROGRAM}\${WINDOW_PROGRAM}"
  File "${PROGRAM}\${UNATTENDED_PROGRAM}"
  File "${PROGRAM}\${UNINSTALLER_NAME}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${WINDOW_PROGRAM}" "" "$INSTDIR\${WINDOW_PROGRAM}" 0
  Call StartShortcutInDocuments

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${WINDOW_PROGRAM}$\",0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER_NAME}$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER_NAME}$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!endif
