; The Windows installer: for the user alone, no administrator needed. The program goes to
; %LOCALAPPDATA%\Programs\Lorvane, gets a Start menu entry and answers lorvane: links. The uninstaller
; takes away what the installer put there and leaves the user's data: Data\ beside the program (where
; the program keeps it when the folder is writable, as it is here) and %APPDATA%\Lorvane.
; makensis -INPUTCHARSET UTF8 -DPROGRAM=<lorvane.exe> -DVERSION=<version> -DOUTPUT=<setup.exe> lorvane.nsi
; A 64-bit installer for the 64-bit program (it also runs where only 64-bit Wine is installed).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define NAME "Lorvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lorvane"
!define LINK_KEY "Software\Classes\lorvane"

Name "${NAME} 链接组合工具"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Lorvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Lorvane"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "/oname=lorvane.exe" "${PROGRAM}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\Lorvane.lnk" "$INSTDIR\lorvane.exe"

    ; lorvane:<address> opens the address as the command line does.
    WriteRegStr HKCU "${LINK_KEY}" "" "URL:Lorvane"
    WriteRegStr HKCU "${LINK_KEY}" "URL Protocol" ""
    WriteRegStr HKCU "${LINK_KEY}\DefaultIcon" "" "$INSTDIR\lorvane.exe,0"
    WriteRegStr HKCU "${LINK_KEY}\shell\open\command" "" '"$INSTDIR\lorvane.exe" "%1"'

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Lorvane 链接组合工具"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Lorvane developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lorvane.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Lorvane.lnk"
    Delete "$INSTDIR\lorvane.exe"
    Delete "$INSTDIR\uninstall.exe"
    ; Not /r: the folder goes only when nothing of the user's is left in it.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${LINK_KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
