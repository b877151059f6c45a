; The Windows installer: the program in Program Files for every user of the
; machine, a Start menu entry named as the desktop entry, and an uninstaller
; (also under Apps and Features) that removes what this installed and leaves
; the files each user's program made in their own folder.
;   makensis -DVERSION=1.0.0 -DPROGRAM=FOLDER -DICON=FILE.ico -DOUTPUT=SETUP.exe installer.nsi
; FOLDER holds drawing-backup.exe and drawing-backup-unattended.exe.
!ifndef VERSION | PROGRAM | ICON | OUTPUT
  !error "VERSION, PROGRAM, ICON and OUTPUT must be defined"
!endif

; A 64-bit installer: the program is one, and a Wine with only its 64-bit
; loader cannot start the 32-bit stub at all.
Target amd64-unicode
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "Brisquel Drawing Backup"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\BrisquelDrawingBackup"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTPUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor zlib
ShowInstDetails nevershow
ShowUninstDetails nevershow

; No copyright line: the version block names the product and its maker.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "Brisquel"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Program"
  SetOutPath "$INSTDIR"
  File "${PROGRAM}\drawing-backup.exe"
  File "${PROGRAM}\drawing-backup-unattended.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\drawing-backup.exe" "" "$INSTDIR\drawing-backup.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brisquel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\drawing-backup.exe$\",0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: the user's selection files and log are
; in the user's own folder, and anything else someone put in the program's
; folder keeps it (RMDir leaves a folder that is not empty).
Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\drawing-backup.exe"
  Delete "$INSTDIR\drawing-backup-unattended.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
