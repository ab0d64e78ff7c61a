// Numbers of the program's resources and controls, shared by the .rc files and the code.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_MAIN_DIALOG 102
#define IDD_CONFIRM_DIALOG 129

#define IDC_TITLE 1000
#define IDC_STATUS 1001
#define IDC_OPEN 1002
#define IDC_PROCESS 1003
#define IDC_WARNING 1004
#define IDC_FOLDER_PATH 1005
#define IDC_BANNER 1006
#define IDC_INCLUDE_HEADERS 1007
#define IDC_DELETE_ARCHIVES 1008
#define IDC_BLANK_LINES 1009
#define IDC_EXTRA_SPACES 1010
#define IDC_NO_WRAP 1011
#define IDC_BLOCK_COMMENTS 1012
