#pragma once

// The identifier of the About command, shared by the window and its tests.
enum ResourceId : int {
    IDM_ABOUTBOX = 0x10,
};
