; The Windows installer of the Vesk suite: the user picks the products (all are
; picked to start with), their VST3 bundles go to the standard VST3 folder
; (%COMMONPROGRAMFILES%\VST3), and an uninstaller is registered with Windows.
; A silent install (/S) installs every product.
;
; scripts/make-windows-installer.sh writes VESK_PRODUCTS (one section per bundle
; and the matching removals) and runs makensis with VESK_VERSION and VESK_OUT.
Unicode true
Target amd64-unicode
!include MUI2.nsh

!define VESK_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VeskSuite"
!define VESK_VST3_FOLDER "$COMMONFILES64\VST3"
!define VESK_UNINSTALLER "$PROGRAMFILES64\Vesk Audio\Uninstall Vesk Suite.exe"

Name "Vesk Audio Suite ${VESK_VERSION}"
OutFile "${VESK_OUT}"
RequestExecutionLevel admin
InstallDir "${VESK_VST3_FOLDER}"
; The modules share most of their code: a dictionary larger than one module finds it.
SetCompressor /SOLID lzma
SetCompressorDictSize 64

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "-Uninstaller"
    SetShellVarContext all
    CreateDirectory "$PROGRAMFILES64\Vesk Audio"
    WriteUninstaller "${VESK_UNINSTALLER}"
    WriteRegStr HKLM "${VESK_UNINSTALL_KEY}" "DisplayName" "Vesk Audio Suite"
    WriteRegStr HKLM "${VESK_UNINSTALL_KEY}" "DisplayVersion" "${VESK_VERSION}"
    WriteRegStr HKLM "${VESK_UNINSTALL_KEY}" "Publisher" "Vesk Audio"
    WriteRegStr HKLM "${VESK_UNINSTALL_KEY}" "UninstallString" '"${VESK_UNINSTALLER}"'
    WriteRegStr HKLM "${VESK_UNINSTALL_KEY}" "QuietUninstallString" '"${VESK_UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${VESK_UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${VESK_UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

SectionGroup /e "Plug-ins (VST3)"
!include "${VESK_PRODUCTS}"
SectionGroupEnd

Section "Uninstall"
    SetShellVarContext all
    !insertmacro VESK_REMOVE_PRODUCTS
    ; The VST3 folder is shared with other makers' plug-ins: removed only when empty.
    RMDir "${VESK_VST3_FOLDER}"
    Delete "${VESK_UNINSTALLER}"
    RMDir "$PROGRAMFILES64\Vesk Audio"
    DeleteRegKey HKLM "${VESK_UNINSTALL_KEY}"
SectionEnd
