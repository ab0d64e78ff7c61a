; The Windows installer: Gorvane.exe, bin\gorvane.exe with bin on PATH, a Start-menu
; shortcut and an Apps & Features entry. For the current user without administrator
; rights; for every user when run elevated (/CurrentUser and /AllUsers choose).
; Made by installer.cmake:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.2.3.4 -DPUBLISHER=... -DFILES=<installed tree>
;            -DICON=<gorvane.ico> -DSIZE_KB=<n> -DOUTFILE=<setup.exe> gorvane.nsi
Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Util.nsh
!include WinMessages.nsh

!define PRODUCT Gorvane
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define USER_ENVIRONMENT "Environment"
!define MACHINE_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; The registry API's handles for HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, sign-extended
; as a 64-bit program passes them.
!define HKCU_HANDLE -2147483647
!define HKLM_HANDLE -2147483646
!define KEY_READ_WRITE 0x2001F
!define REG_SZ 1
!define REG_EXPAND_SZ 2
!define ERROR_FILE_NOT_FOUND 2
; The installer's own flags in its uninstall key.
!define MADE_FOLDER 1
!define MADE_BIN 2

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Empty, so that .onInit sees whether /D= gave one.
InstallDir ""
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion ${VERSION}
VIAddVersionKey /LANG=0 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=0 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 FileVersion "${VERSION}"
VIAddVersionKey /LANG=0 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=0 FileDescription "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 LegalCopyright "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The system's language chooses; any other than Chinese gets English.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString NeedsAdmin ${LANG_ENGLISH} "Installing or removing ${PRODUCT} for every user needs administrator rights. Run the program as administrator."
LangString NeedsAdmin ${LANG_SIMPCHINESE} "为所有用户安装或卸载 ${PRODUCT} 需要管理员权限。请以管理员身份运行本程序。"
LangString PathFailed ${LANG_ENGLISH} "The PATH setting could not be changed; add $INSTDIR\bin to PATH yourself."
LangString PathFailed ${LANG_SIMPCHINESE} "无法修改 PATH 设置；请自行将 $INSTDIR\bin 加入 PATH。"
LangString UninstallPathFailed ${LANG_ENGLISH} "The PATH setting could not be changed; remove $INSTDIR\bin from PATH yourself."
LangString UninstallPathFailed ${LANG_SIMPCHINESE} "无法修改 PATH 设置；请自行将 $INSTDIR\bin 从 PATH 中删除。"
LangString NotInstalled ${LANG_ENGLISH} "No installation of ${PRODUCT} is registered in $INSTDIR; nothing was removed."
LangString NotInstalled ${LANG_SIMPCHINESE} "$INSTDIR 中没有登记的 ${PRODUCT} 安装；未删除任何文件。"
LangString OldUninstallFailed ${LANG_ENGLISH} "The installation in $0 could not be removed; install into that folder, or remove it first."
LangString OldUninstallFailed ${LANG_SIMPCHINESE} "无法卸载 $0 中的安装；请安装到该文件夹，或先将其卸载。"

Var Scope        ; "user" or "machine"
Var PathRoot     ; the registry API's handle of the environment's root key
Var PathKey      ; the environment's key under it
Var Flags        ; MADE_FOLDER | MADE_BIN

; ---- the scope: registry root, shell folders, environment ----

!macro USE_SCOPE un
Function ${un}UseScope
  ${If} $Scope == machine
    SetShellVarContext all
    StrCpy $PathRoot ${HKLM_HANDLE}
    StrCpy $PathKey "${MACHINE_ENVIRONMENT}"
  ${Else}
    SetShellVarContext current
    StrCpy $PathRoot ${HKCU_HANDLE}
    StrCpy $PathKey "${USER_ENVIRONMENT}"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro USE_SCOPE ""
!insertmacro USE_SCOPE "un."

!macro REFUSE_WITHOUT_ADMIN
  System::Call 'shell32::IsUserAnAdmin() i .r0'
  ${If} $0 = 0
    MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
!macroend

; ---- PATH ----
; PATH can be longer than the strings this installer holds (1,024 characters), so it is
; read, searched and written through the registry API in a buffer of its own size and
; never passes through an installer string. Entries are compared without case, as
; Windows does, each between semicolons.
;   $R0 in: "add" or "remove" $R1 in: the entry.
;   $R0 out: "done", "unchanged" or "failed".
!macro PATH_EDIT un
Function ${un}PathEdit
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $7 failed
  System::Call 'advapi32::RegCreateKeyExW(p $PathRoot, w "$PathKey", i 0, p 0, i 0, i ${KEY_READ_WRITE}, p 0, *p .r1, p 0) i .r2'
  ${If} $2 <> 0
    Goto path_end
  ${EndIf}
  ; The value's type ($8) and size in bytes ($4); none yet reads as empty.
  System::Call 'advapi32::RegQueryValueExW(p r1, w "Path", p 0, *i .r8, p 0, *i .r4) i .r2'
  ${If} $2 = ${ERROR_FILE_NOT_FOUND}
    StrCpy $8 ${REG_EXPAND_SZ}
    StrCpy $4 0
  ${ElseIf} $2 <> 0
    Goto path_close
  ${EndIf}
  ${If} $8 <> ${REG_SZ}
  ${AndIf} $8 <> ${REG_EXPAND_SZ}
    Goto path_close
  ${EndIf}
  ; The buffer: ";" value ";" and room for the entry, two semicolons and the end.
  StrLen $5 $R1
  IntOp $5 $5 * 2
  IntOp $5 $5 + $4
  IntOp $5 $5 + 16
  System::Alloc $5
  Pop $5
  ${If} $5 = 0
    Goto path_close
  ${EndIf}
  System::Call 'kernel32::lstrcpyW(p r5, w ";")'
  ${If} $4 > 0
    IntPtrOp $6 $5 + 2
    System::Call 'advapi32::RegQueryValueExW(p r1, w "Path", p 0, p 0, p r6, *i r4) i .r2'
    ${If} $2 <> 0
      Goto path_free
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::lstrcatW(p r5, w ";")'
  ; $6: where ";entry;" stands in ";value;", or 0.
  System::Call 'shlwapi::StrStrIW(p r5, w ";$R1;") p .r6'
  ${If} $R0 == add
    ${If} $6 <> 0
      StrCpy $7 unchanged
      Goto path_free
    ${EndIf}
    System::Call 'kernel32::lstrlenW(p r5) i .r2'
    ${If} $2 = 2
      ; No value yet, or an empty one: the entry alone.
      System::Call 'kernel32::lstrcpyW(p r5, w ";$R1")'
    ${Else}
      ; A value that ends in ";" keeps it after the entry, so that removing the entry
      ; gives it back as it was.
      IntOp $2 $2 - 2
      IntOp $2 $2 * 2
      IntPtrOp $2 $5 + $2
      System::Call '*$2(&i2 .r3)'
      ${If} $3 = 59
        IntPtrOp $2 $2 + 2
        System::Call 'ntdll::RtlZeroMemory(p r2, p 2)'
        System::Call 'kernel32::lstrcatW(p r5, w "$R1;")'
      ${Else}
        System::Call 'kernel32::lstrcatW(p r5, w "$R1")'
      ${EndIf}
    ${EndIf}
  ${Else}
    ${If} $6 = 0
      StrCpy $7 unchanged
      Goto path_free
    ${EndIf}
    ; Drops ";entry" and then the ";" added behind the value.
    StrLen $2 $R1
    IntOp $2 $2 + 1
    IntOp $2 $2 * 2
    IntPtrOp $3 $6 + $2
    System::Call 'kernel32::lstrlenW(p r3) i .r4'
    IntOp $4 $4 + 1
    IntOp $4 $4 * 2
    System::Call 'ntdll::RtlMoveMemory(p r6, p r3, p r4)'
    System::Call 'kernel32::lstrlenW(p r5) i .r2'
    IntOp $2 $2 - 1
    IntOp $2 $2 * 2
    IntPtrOp $2 $5 + $2
    System::Call 'ntdll::RtlZeroMemory(p r2, p 2)'
  ${EndIf}
  ; Writes the value behind the leading ";"; an empty one goes.
  IntPtrOp $6 $5 + 2
  System::Call 'kernel32::lstrlenW(p r5) i .r2'
  ${If} $2 <= 1
    System::Call 'advapi32::RegDeleteValueW(p r1, w "Path") i .r2'
  ${Else}
    IntOp $2 $2 * 2
    System::Call 'advapi32::RegSetValueExW(p r1, w "Path", i 0, i r8, p r6, i r2) i .r2'
  ${EndIf}
  ${If} $2 = 0
    StrCpy $7 done
  ${EndIf}
path_free:
  System::Free $5
path_close:
  System::Call 'advapi32::RegCloseKey(p r1)'
path_end:
  ${If} $7 == done
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  StrCpy $R0 $7
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd
!macroend
!insertmacro PATH_EDIT ""
!insertmacro PATH_EDIT "un."

; ---- install ----

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    StrCpy $Scope user
  ${Else}
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $R1
    ${IfNot} ${Errors}
      !insertmacro REFUSE_WITHOUT_ADMIN
      StrCpy $Scope machine
    ${Else}
      System::Call 'shell32::IsUserAnAdmin() i .r0'
      ${If} $0 <> 0
        StrCpy $Scope machine
      ${Else}
        StrCpy $Scope user
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Call UseScope
  ; An installed version is upgraded where it is, unless /D= names another folder.
  ReadRegStr $R2 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR $R2
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $Scope == machine
      StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section
  ; An installation in another folder goes first, so that one entry and one PATH entry
  ; remain. Its uninstaller runs where it is (_?=) and so leaves itself and the folder.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    ${If} $1 <> 0
      MessageBox MB_ICONSTOP "$(OldUninstallFailed)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  ; The folders it makes are its to remove again (an upgrade keeps what the first
  ; install found); folders that were there stay.
  ReadRegDWORD $Flags SHCTX "${UNINSTALL_KEY}" MadeFolders
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    IntOp $Flags $Flags | ${MADE_FOLDER}
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\bin\*.*"
    IntOp $Flags $Flags | ${MADE_BIN}
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${FILES}\Gorvane.exe"
  File "${FILES}\readme.txt"
  File "${FILES}\LICENSE.txt"
  SetOutPath "$INSTDIR\bin"
  File "${FILES}\bin\gorvane.exe"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Gorvane.exe"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\Gorvane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize ${SIZE_KB}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" MadeFolders $Flags

  ; An entry that was there before (the user's own, in any case) stays the user's: only
  ; an entry this installer added is removed again.
  StrCpy $R0 add
  StrCpy $R1 "$INSTDIR\bin"
  Call PathEdit
  ${If} $R0 == done
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" AddedToPath 1
  ${ElseIf} $R0 == failed
    MessageBox MB_ICONEXCLAMATION "$(PathFailed)" /SD IDOK
    SetErrorLevel 3
  ${EndIf}
SectionEnd

; ---- uninstall ----

Function un.onInit
  ; The scope whose entry names this folder.
  SetShellVarContext all
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" InstallLocation
  SetShellVarContext current
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} $1 == $INSTDIR
    StrCpy $Scope user
  ${ElseIf} $0 == $INSTDIR
    !insertmacro REFUSE_WITHOUT_ADMIN
    StrCpy $Scope machine
  ${Else}
    MessageBox MB_ICONSTOP "$(NotInstalled)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Call un.UseScope
FunctionEnd

Section Uninstall
  ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" AddedToPath
  ${If} $0 = 1
    StrCpy $R0 remove
    StrCpy $R1 "$INSTDIR\bin"
    Call un.PathEdit
    ${If} $R0 == failed
      MessageBox MB_ICONEXCLAMATION "$(UninstallPathFailed)" /SD IDOK
      SetErrorLevel 3
    ${EndIf}
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Only the files it installed, and the folders it made once they are empty.
  Delete "$INSTDIR\Gorvane.exe"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\bin\gorvane.exe"
  Delete "$INSTDIR\uninstall.exe"
  ReadRegDWORD $Flags SHCTX "${UNINSTALL_KEY}" MadeFolders
  IntOp $0 $Flags & ${MADE_BIN}
  ${If} $0 <> 0
    RMDir "$INSTDIR\bin"
  ${EndIf}
  IntOp $0 $Flags & ${MADE_FOLDER}
  ${If} $0 <> 0
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
