// Resource and control IDs of QDX5100_IO_Utility.
#ifndef QDX5100_IO_UTILITY_RESOURCE_H
#define QDX5100_IO_UTILITY_RESOURCE_H

// Control IDs below start at 1000, clear of these resource IDs. Controls are reached by ID alone,
// so no two controls of the main dialog that are addressed may share a number.
constexpr int IDD_ABOUTBOX = 100;
// String shown as the About item of the system menu.
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_QDX5100_IO_UTILITY_DIALOG = 102;
// The About template names this icon by the text "128", so a new number must be entered there as
// well.
constexpr int IDR_MAINFRAME = 128;

// System command of the About item.
constexpr int IDM_ABOUTBOX = 0x0010;

// Controls of the main dialog, by panel.

// Status
constexpr int IDC_IGNITION_READ = 1000;
constexpr int IDC_IGNITION_FIELD = 1001;
constexpr int IDC_BATTERY_READ = 1002;
constexpr int IDC_BATTERY_FIELD = 1003;

// Input Voltage
constexpr int IDC_VOLTAGE_GET = 1004;
// Lies between the numbers of GPO 1's button and field: panels do not own unbroken ranges, so
// check the whole list before taking a free number.
constexpr int IDC_VOLTAGE_FIELD = 1006;
constexpr int IDC_VOLTAGE_MODE_FIELD = 1051;
// Filled only in the 24 V and 12 V modes; otherwise disabled together with its Set button.
constexpr int IDC_VOLTAGE_THRESHOLD_LIST = 1052;
constexpr int IDC_VOLTAGE_THRESHOLD_SET = 1053;

// GPIO Setting, row n = 1..8
constexpr int IDC_GPO1_READ = 1005;
constexpr int IDC_GPO1_FIELD = 1007;
// From row 2 on, the Read button is 1004 + 2n and the field one more: row 5 has 1014 and 1015. Row
// 1 does not fit this pattern.
constexpr int IDC_GPO2_READ = 1008;
constexpr int IDC_GPO2_FIELD = 1009;
constexpr int IDC_GPO3_READ = 1010;
constexpr int IDC_GPO3_FIELD = 1011;
constexpr int IDC_GPO4_READ = 1012;
constexpr int IDC_GPO4_FIELD = 1013;
constexpr int IDC_GPO5_READ = 1014;
constexpr int IDC_GPO5_FIELD = 1015;
constexpr int IDC_GPO6_READ = 1016;
constexpr int IDC_GPO6_FIELD = 1017;
constexpr int IDC_GPO7_READ = 1018;
constexpr int IDC_GPO7_FIELD = 1019;
constexpr int IDC_GPO8_READ = 1020;
constexpr int IDC_GPO8_FIELD = 1021;
// Lists run as 1081 + 2n with the Set button one higher: row 4 has 1089 and 1090.
constexpr int IDC_GPO1_LIST = 1083;
constexpr int IDC_GPO1_SET = 1084;
constexpr int IDC_GPO2_LIST = 1085;
constexpr int IDC_GPO2_SET = 1086;
constexpr int IDC_GPO3_LIST = 1087;
constexpr int IDC_GPO3_SET = 1088;
constexpr int IDC_GPO4_LIST = 1089;
constexpr int IDC_GPO4_SET = 1090;
constexpr int IDC_GPO5_LIST = 1091;
constexpr int IDC_GPO5_SET = 1092;
constexpr int IDC_GPO6_LIST = 1093;
constexpr int IDC_GPO6_SET = 1094;
constexpr int IDC_GPO7_LIST = 1095;
constexpr int IDC_GPO7_SET = 1096;
constexpr int IDC_GPO8_LIST = 1097;
constexpr int IDC_GPO8_SET = 1098;
constexpr int IDC_GPI2_FIELD = 1099; // below GPI 1's field, in spite of its lower ID
// Read buttons follow 1098 + 2n, so row 3 has 1104. Fields from row 3 on follow 1097 + 2n, but
// rows 1 and 2 have theirs swapped, so a field ID cannot be computed for every row.
constexpr int IDC_GPI1_READ = 1100;
constexpr int IDC_GPI1_FIELD = 1101;
constexpr int IDC_GPI2_READ = 1102;
constexpr int IDC_GPI3_FIELD = 1103;
constexpr int IDC_GPI3_READ = 1104;
constexpr int IDC_GPI4_FIELD = 1105;
constexpr int IDC_GPI4_READ = 1106;
constexpr int IDC_GPI5_FIELD = 1107;
constexpr int IDC_GPI5_READ = 1108;
constexpr int IDC_GPI6_FIELD = 1109;
constexpr int IDC_GPI6_READ = 1110;
constexpr int IDC_GPI7_FIELD = 1111;
constexpr int IDC_GPI7_READ = 1112;
constexpr int IDC_GPI8_FIELD = 1113;
constexpr int IDC_GPI8_READ = 1114;
// Direction lists run as 1113 + 2n with the Select button one higher: row 8 has 1129 and 1130.
constexpr int IDC_GPIO1_DIRECTION_LIST = 1115;
constexpr int IDC_GPIO1_SELECT = 1116;
constexpr int IDC_GPIO2_DIRECTION_LIST = 1117;
constexpr int IDC_GPIO2_SELECT = 1118;
constexpr int IDC_GPIO3_DIRECTION_LIST = 1119;
constexpr int IDC_GPIO3_SELECT = 1120;
constexpr int IDC_GPIO4_DIRECTION_LIST = 1121;
constexpr int IDC_GPIO4_SELECT = 1122;
constexpr int IDC_GPIO5_DIRECTION_LIST = 1123;
constexpr int IDC_GPIO5_SELECT = 1124;
constexpr int IDC_GPIO6_DIRECTION_LIST = 1125;
constexpr int IDC_GPIO6_SELECT = 1126;
constexpr int IDC_GPIO7_DIRECTION_LIST = 1127;
constexpr int IDC_GPIO7_SELECT = 1128;
constexpr int IDC_GPIO8_DIRECTION_LIST = 1129;
constexpr int IDC_GPIO8_SELECT = 1130;

// WDT Setting
constexpr int IDC_WDT_SET = 1028;
constexpr int IDC_WDT_CLEAR_TIMER = 1029;
constexpr int IDC_WDT_ENABLE_LIST = 1030;
// Its position, 0 to 8, is sent as the time-out when the Set button is pressed, just before the
// enable choice.
constexpr int IDC_WDT_TIME_LIST = 1032;

// WWAN MODULE
constexpr int IDC_SIM_SET = 1033;
constexpr int IDC_SIM_SOURCE_LIST = 1035;
// Position 1 here is refused when the source list is also at position 1, the external card.
constexpr int IDC_SIM_SLOT_LIST = 1036;

// Output Power
constexpr int IDC_EXTERNAL_12V_LIST = 1037;
constexpr int IDC_EXTERNAL_12V_SET = 1038;
constexpr int IDC_BYPASS_LIST = 1039;
constexpr int IDC_BYPASS_SET = 1040;

// Wake Up Function
constexpr int IDC_WAKE_WWAN_LIST = 1041;
constexpr int IDC_WAKE_WWAN_SET = 1042;
constexpr int IDC_WAKE_RTC_LIST = 1043;
constexpr int IDC_WAKE_RTC_SET = 1044;
// Hour and minute are typed text, starting at "00"; both are parsed and range-checked before the
// wake-up is set.
constexpr int IDC_WAKE_HOUR = 1069;
constexpr int IDC_WAKE_MINUTE = 1071;

// Power On Delay Time
constexpr int IDC_POWER_ON_ENABLE_LIST = 1045;
constexpr int IDC_POWER_ON_TIME_LIST = 1046;
constexpr int IDC_POWER_ON_SET = 1047;

// Power Off Delay Time
constexpr int IDC_POWER_OFF_ENABLE_LIST = 1048;
constexpr int IDC_POWER_OFF_TIME_LIST = 1049;
constexpr int IDC_POWER_OFF_SET = 1050;

// CAN Bus Setting
constexpr int IDC_CAN_RESET_LIST = 1054;
constexpr int IDC_CAN_RESET_SET = 1055;
constexpr int IDC_CAN_POWER_RESET_LIST = 1056;
constexpr int IDC_CAN_POWER_RESET_SET = 1057;
// Written at start-up and by the Get button, which show a failed read with different texts.
constexpr int IDC_CAN_LINK_FIELD = 1058;
constexpr int IDC_CAN_LINK_GET = 1059;

// Interface Power
constexpr int IDC_USB13_LIST = 1141;
constexpr int IDC_USB13_SET = 1142;
constexpr int IDC_USB5_LIST = 1143;
constexpr int IDC_USB5_SET = 1144;
constexpr int IDC_GPS_LIST = 1145;
constexpr int IDC_GPS_SET = 1146;

// MCU GPIO Setting
constexpr int IDC_MCU_GPO1_LIST = 1147;
constexpr int IDC_MCU_GPO1_SET = 1148;
constexpr int IDC_MCU_GPO2_LIST = 1149;
constexpr int IDC_MCU_GPO2_SET = 1150;
constexpr int IDC_MCU_GPI1_FIELD = 1151;
constexpr int IDC_MCU_GPI1_READ = 1152;
constexpr int IDC_MCU_GPI2_FIELD = 1153;
constexpr int IDC_MCU_GPI2_READ = 1154;
constexpr int IDC_PANIC_FIELD = 1155;
constexpr int IDC_PANIC_READ = 1156;
// Its handler blocks the window for half a second before it refreshes the panic field.
constexpr int IDC_PANIC_CLEAR = 1157;

// Mini-PCIe
constexpr int IDC_CN22_LIST = 1160;
constexpr int IDC_CN22_SET = 1161;
constexpr int IDC_CN19_LIST = 1162;
constexpr int IDC_CN19_SET = 1163;

#endif
