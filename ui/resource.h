#pragma once

// Identifiers of the images and of the About command, shared by the window and its tests.
enum ResourceId : int {
    IDM_ABOUTBOX = 0x10,
    IDB_LED_ON = 129,
    IDB_LED_OFF = 130,
    IDB_LED_ON_8 = 131,
    IDB_LED_OFF_8 = 132,
    IDB_LED_ON_6 = 133,
    IDB_LED_OFF_6 = 134,
    IDB_LAMP_OPEN = 136,
    IDB_LAMP_CLOSED = 137,
    IDB_LED_BLANK = 139,
};
