; The Windows installer: Varnelle for the current user, without administrator rights.
; scripts/build-windows.sh runs makensis with
;   VERSION   the version (0.99)          STAGE    the folder of the zip, installed as it is
;   OUTFILE   the installer to write      ICON     the program icon
;   UNFILES   the Delete/RMDir lines for exactly the files and folders installed
; Silent use: Varnelle-<version>-setup.exe /S [/D=FOLDER]; uninstall.exe /S (user data stays).
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelle"

Name "Varnelle ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Varnelle"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Varnelle ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "Varnelle"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "Varnelle 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Varnelle"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\varnelle.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Varnelle" SectionProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Varnelle.lnk" "$INSTDIR\varnelle.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Varnelle ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnelle.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Varnelle"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "un.Varnelle" SectionUninstallProgram
  SectionIn RO
  SetShellVarContext current
  Delete "$SMPROGRAMS\Varnelle.lnk"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder is removed: whatever else was put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Off unless chosen: the translation memory, the user's glossaries and the settings. The
; projects beside the programs (VB_Project) are never touched.
Section /o "un.删除用户数据（翻译记忆库、术语表与设置）" SectionUninstallUserData
  SetShellVarContext current
  RMDir /r "$APPDATA\Varnelle"
  RMDir /r "$LOCALAPPDATA\Varnelle"
  DeleteRegKey HKCU "Software\Varnelle"
SectionEnd
