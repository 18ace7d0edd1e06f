; The per-user Windows installer of the program, built by cmake/windows_package.cmake:
;
;   makensis -DVERSION=1.0.0 -DPROGRAM_EXE=<.exe> -DICON_FILE=<.ico> -DWIZARD_BITMAP=<.bmp> \
;            -DOUT_FILE=<setup.exe> installer.nsi
;
; WIZARD_BITMAP is the picture of the welcome and finish pages (scripts/make-installer-bitmap.sh
; renders it from the program's icon); every text of the pages is in japanese.nsh.
;
; Installs without administrator rights into the user's own program folder, adds a Start-menu
; shortcut and an entry in the installed-programs list. The uninstaller removes exactly what the
; installer put down and nothing of the user's: settings (%APPDATA%\KIVPasswordManager), vaults
; and their .kiv_backup folders, the PIN file and exports all stay. /S installs and uninstalls
; silently; installing again over an existing installation upgrades it in place.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS all

!ifndef VERSION | PROGRAM_EXE | ICON_FILE | WIZARD_BITMAP | OUT_FILE
  !error "Define VERSION, PROGRAM_EXE, ICON_FILE, WIZARD_BITMAP and OUT_FILE (makensis -DNAME=value)"
!endif

!define PRODUCT_NAME "パスワードマネージャー"
!define PRODUCT_NAME_EN "KIV Password Manager"
!define PUBLISHER "KIV"
!define PROGRAM_FILE "kiv-password-manager.exe"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KIVPasswordManager"
; Held by the running program (src/app/windows/named_mutex.h): this name, "_" and the SID of the
; Windows account it runs under.
!define INSTANCE_MUTEX "Global\KIV_PasswordManager_SingleInstance"

Name "${PRODUCT_NAME}"
BrandingText "${PRODUCT_NAME_EN} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME_EN}"
; An earlier installation is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinVer.nsh

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.WidenNextButton
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.RestoreNextButton
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH
!include "japanese.nsh"
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "${PRODUCT_NAME_EN}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${PRODUCT_NAME} セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "${PUBLISHER}"

; A running program holds its file open: ask the user to close it first. Silent runs give up at
; once (exit code 2) rather than leave a half-replaced installation. The program of this account
; runs while its mutex exists, also when it may not be opened (a copy started elevated); without
; a SID the program takes no lock, and there is nothing to wait for.
!macro WAIT_FOR_PROGRAM_CLOSED
  retry_program_closed:
    ; $1: the account's SID as text (TOKEN_QUERY = 8, TokenUser = 1).
    StrCpy $1 ""
    System::Call 'kernel32::GetCurrentProcess() p .r2'
    System::Call 'advapi32::OpenProcessToken(p r2, i 8, *p .r2) i .r0'
    IntCmp $0 0 program_closed
    System::Call 'advapi32::GetTokenInformation(p r2, i 1, p 0, i 0, *i .r3)'
    System::Alloc $3
    Pop $4
    System::Call 'advapi32::GetTokenInformation(p r2, i 1, p r4, i r3, *i .r3) i .r0'
    IntCmp $0 0 sid_read
    System::Call '*$4(p .r5)'
    System::Call 'advapi32::ConvertSidToStringSidW(p r5, *p .r6) i .r0'
    IntCmp $0 0 sid_read
    System::Call 'kernel32::lstrcpynW(w .r1, p r6, i ${NSIS_MAX_STRLEN})'
    System::Call 'kernel32::LocalFree(p r6)'
  sid_read:
    System::Free $4
    System::Call 'kernel32::CloseHandle(p r2)'
    StrCmp $1 "" program_closed
    ; SYNCHRONIZE = 0x00100000; ERROR_ACCESS_DENIED = 5.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}_$1") p .r0 ?e'
    Pop $3
    StrCmp $0 0 0 program_running
    IntCmp $3 5 program_shown_running program_closed program_closed
  program_running:
    System::Call 'kernel32::CloseHandle(p r0)'
  program_shown_running:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT_NAME}が実行中です。終了してから「再試行」を押してください。" \
      /SD IDCANCEL IDRETRY retry_program_closed
    SetErrorLevel 2
    Quit
  program_closed:
!macroend

Function .onInit
  SetShellVarContext current
  ; Qt 6, inside the program, runs on Windows 10 and later only. Silent runs end with code 3.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP \
      "${PRODUCT_NAME}は Windows 10 以降で動作します。このバージョンの Windows にはインストールできません。" \
      /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  !insertmacro WAIT_FOR_PROGRAM_CLOSED
FunctionEnd

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_FILE}" "${PROGRAM_EXE}"
  File "/oname=icon.ico" "${ICON_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortCut "${SHORTCUT}" "$INSTDIR\${PROGRAM_FILE}" "" "$INSTDIR\${PROGRAM_FILE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${PROGRAM_FILE}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The confirm page's button reads アンインストール(&U), wider than Modern UI's buttons are: while the
; page shows, the button grows to the left, where the first page has no Back button, until its text
; fits with a margin of the button's height, and it takes its own size again when the uninstaller
; goes on. Sizes in the window's pixels, so any DPI and font is measured as it is.
Var next_button_left
Var next_button_top
Var next_button_width
Var next_button_height

Function un.WidenNextButton
  GetDlgItem $0 $HWNDPARENT 1
  System::Call '*(i 0, i 0, i 0, i 0) p .r1'
  System::Call 'user32::GetWindowRect(p r0, p r1)'
  System::Call 'user32::MapWindowPoints(p 0, p $HWNDPARENT, p r1, i 2)'
  System::Call '*$1(i .r2, i .r3, i .r4, i .r5)'
  StrCpy $next_button_left $2
  StrCpy $next_button_top $3
  IntOp $next_button_width $4 - $2
  IntOp $next_button_height $5 - $3
  ; The text's width in the button's font (WM_GETFONT = 0x31); $1 now holds a SIZE.
  System::Call 'user32::GetWindowTextW(p r0, w .r6, i ${NSIS_MAX_STRLEN})'
  StrLen $7 $6
  System::Call 'user32::GetDC(p r0) p .r8'
  SendMessage $0 0x31 0 0 $9
  System::Call 'gdi32::SelectObject(p r8, p r9) p .r9'
  System::Call 'gdi32::GetTextExtentPoint32W(p r8, w r6, i r7, p r1)'
  System::Call 'gdi32::SelectObject(p r8, p r9)'
  System::Call 'user32::ReleaseDC(p r0, p r8)'
  System::Call '*$1(i .r7)'
  System::Free $1
  IntOp $7 $7 + $next_button_height
  ${If} $7 > $next_button_width
    IntOp $2 $4 - $7
    ; SWP_NOZORDER | SWP_NOACTIVATE
    System::Call 'user32::SetWindowPos(p r0, p 0, i r2, i r3, i r7, i $next_button_height, i 0x14)'
  ${EndIf}
FunctionEnd

Function un.RestoreNextButton
  GetDlgItem $0 $HWNDPARENT 1
  System::Call 'user32::SetWindowPos(p r0, p 0, i $next_button_left, i $next_button_top, i $next_button_width, i $next_button_height, i 0x14)'
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro WAIT_FOR_PROGRAM_CLOSED
FunctionEnd

; Only the installer's own files, one by one: the installation folder may have been chosen by the
; user and can hold anything else, a vault included. The folder goes only when it is left empty.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\icon.ico"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  ; The program keeps itself out of Windows Error Reporting for the user (a crash report could
  ; hold secrets): the same interface takes it off the list again.
  System::Call 'wer::WerRemoveExcludedApplication(w "${PROGRAM_FILE}", i 0) i .r0'
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
