// Resource ids of the viewer: the main dialog, its controls and the icons.
#pragma once

// The main dialog's template.
constexpr int IDD_QUORVEL_DIALOG = 102;

// Icons: the application, then the pictures of the display categories (there is no 133).
constexpr int IDR_MAINFRAME = 128;
constexpr int IDI_WARNING = 129;
constexpr int IDI_CUSTOMER = 130;
constexpr int IDI_ERROR = 131;
constexpr int IDI_INFO_0 = 132;
constexpr int IDI_INFO_1 = 134;
constexpr int IDI_INFO_2 = 135;
constexpr int IDI_INFO_3 = 136;
constexpr int IDI_INFO_4 = 137;
constexpr int IDI_INFO_5 = 138;

// Controls of the main dialog; "Close" is the command IDCANCEL (2).
constexpr int IDC_LOAD = 1000;
constexpr int IDC_EDIT_LOGFILE = 1001;
constexpr int IDC_LIST_MESSAGES = 1002;
constexpr int IDC_CHECK_CUSTOMER = 1004;
constexpr int IDC_CHECK_ERROR = 1005;
constexpr int IDC_CHECK_WARNING = 1006;
constexpr int IDC_CHECK_INFO = 1007;
constexpr int IDC_COMBO_INFOLEVEL = 1008;
constexpr int IDC_STATIC_LINES = 1009;
constexpr int IDC_CHECK_OLDERFIRST = 1010;
