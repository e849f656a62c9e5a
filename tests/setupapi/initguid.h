// Stand-in (see windows.h here): the GUIDs of devguid.h are defined where they are declared.
#pragma once
