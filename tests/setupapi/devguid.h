// Stand-in: the device setup classes of the enumeration (see windows.h here).
#pragma once

#include "windows.h"

// {4D36E972-E325-11CE-BFC1-08002BE10318}
constexpr GUID GUID_DEVCLASS_NET = {0x4d36e972, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
// {4D36E97E-E325-11CE-BFC1-08002BE10318}: Other devices
constexpr GUID GUID_DEVCLASS_UNKNOWN = {0x4d36e97e, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
