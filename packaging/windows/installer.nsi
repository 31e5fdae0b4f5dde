; The Windows installer of the Hushwell VST3 and CLAP (makensis, run by scripts/make-packages.sh).
; Defines given on the command line: VERSION, VERSION4 (a.b.c.0), COMPANY, WEBSITE, STAGE (the
; folder with Hushwell.vst3, Hushwell.clap, README.txt, LICENSE.txt and the typefaces' licences), OUTFILE.
;
; Installs the bundle into %CommonProgramFiles%\VST3, the CLAP into %CommonProgramFiles%\CLAP and the documents with the uninstaller into
; %ProgramFiles%\Hushwell. Uninstalling removes exactly these; the user's presets, settings and
; logs under %APPDATA%\Tamo Audio are never touched. Both run silently with /S.

; A 64-bit installer for a 64-bit plug-in: it runs where the plug-in can, and writes the 64-bit
; registry view and folders.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Hushwell"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0-or-later"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is a 64-bit plug-in and needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Hushwell VST3" main
    SectionIn RO
    ; A bundle is replaced as a whole, so no file of an older version stays inside it.
    RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    SetOutPath "$COMMONFILES64\VST3"
    File /r "${STAGE}\${PRODUCT}.vst3"
    SetOutPath "$COMMONFILES64\CLAP"
    File "${STAGE}\${PRODUCT}.clap"

    SetOutPath "$INSTDIR"
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\OFL-Inter.txt"
    File "${STAGE}\OFL-HankenGrotesk.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ${GetSize} "$COMMONFILES64\VST3\${PRODUCT}.vst3" "/S=0K" $0 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    ${GetSize} "$COMMONFILES64\CLAP" "/M=${PRODUCT}.clap /S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (VST3, CLAP)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    Delete "$COMMONFILES64\CLAP\${PRODUCT}.clap"
    RMDir "$COMMONFILES64\CLAP"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\OFL-Inter.txt"
    Delete "$INSTDIR\OFL-HankenGrotesk.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
