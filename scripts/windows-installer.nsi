; The Windows installer of the Vesk suite: the user picks the products (all are
; picked to start with), their VST3 bundles go to the standard VST3 folder
; (%COMMONPROGRAMFILES%\VST3), and an uninstaller is registered with Windows.
; A silent install (/S) installs every product, or those named on its command line:
;     Vesk-Suite-x64.exe /S /PRODUCTS="Vesk Hertz Drift,Knob Throne"
; (the names as the components page shows them, "Vesk " may be left out, the case
; is ignored). A name that is no product stops the installer before it installs
; anything, with exit code 2. Without /S the names preselect the components page.
;
; scripts/make-windows-installer.sh writes VESK_PRODUCTS (one section per bundle
; and the matching removals) and VESK_CHOICES (picking sections by name) and runs
; makensis with VESK_VERSION and VESK_OUT.
Unicode true
Target amd64-unicode
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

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

!include "${VESK_CHOICES}"

; Picks the products of /PRODUCTS=, a list separated by commas. $R9 names the first
; product not found, "" when every one was.
Function VeskChooseProducts
    !insertmacro VESK_UNSELECT_PRODUCTS
    StrCpy $R9 ""
    StrCpy $R2 0  ; position in the list
    StrCpy $R3 "" ; the name being read
    ${Do}
        StrCpy $R4 $R1 1 $R2
        ${If} $R4 == ","
        ${OrIf} $R4 == ""
            Call VeskChooseOne
            ${IfThen} $R4 == "" ${|} ${ExitDo} ${|}
            StrCpy $R3 ""
        ${ElseIf} $R4 != " "
        ${OrIf} $R3 != ""
            StrCpy $R3 "$R3$R4"
        ${EndIf}
        IntOp $R2 $R2 + 1
    ${Loop}
FunctionEnd

Function VeskChooseOne
    ${If} $R3 == ""
        Return
    ${EndIf}
    StrCpy $0 $R3
    Call VeskSelectProductNamed
    ${If} $1 == 0
        StrCpy $0 "Vesk $R3"
        Call VeskSelectProductNamed
    ${EndIf}
    ${If} $1 == 0
    ${AndIf} $R9 == ""
        StrCpy $R9 $R3
    ${EndIf}
FunctionEnd

Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/PRODUCTS=" $R1
    ${IfNot} ${Errors}
        Call VeskChooseProducts
        ${If} $R9 != ""
            MessageBox MB_ICONSTOP "There is no Vesk product named $\"$R9$\"." /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    !insertmacro VESK_REMOVE_PRODUCTS
    ; The VST3 folder is shared with other makers' plug-ins: removed only when empty.
    RMDir "${VESK_VST3_FOLDER}"
    Delete "${VESK_UNINSTALLER}"
    RMDir "$PROGRAMFILES64\Vesk Audio"
    DeleteRegKey HKLM "${VESK_UNINSTALL_KEY}"
SectionEnd
