// Resource and control ids, shared by the resource script and the window code.
#pragma once

#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 130
#define IDS_ABOUTBOX 101

#define IDD_ABOUTBOX 100
#define IDD_MAIN 102
#define IDD_HELP 129

// Main window controls
#define IDC_BASE 1000
#define IDC_CLEAR 1005
#define IDC_STATUS_GROUP 1006
#define IDC_STATUS_INFO 1007
#define IDC_STATUS_MSG 1008
#define IDC_ENTER_SINK 1009
#define IDC_GROUP 1010
#define IDC_NUMBER 1011
#define IDC_CLOCK 1012

// Help window
#define IDC_HELP_TEXT 1000

// Commands
#define IDM_ABOUTBOX 16
#define ID_VIEW_HELP 129
#define ID_TOPMOST 32772
#define ID_EDIT_COPY_NUMBER 32773
#define ID_EDIT_PASTE_NUMBER 32774
#define ID_FILE_SAVE 57603
#define ID_APP_ABOUT 57664
#define ID_HELP 57670

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
