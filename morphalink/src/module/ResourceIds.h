// Resource numbers of the server's image (used by the .rc file too).
#pragma once

#define IDS_PROJNAME 100
#define IDR_MORPHALINK 101
#define IDS_CATIA3D_DESC 102
#define IDR_CATIA3D 103
#define IDS_IGES3D_DESC 104
#define IDR_IGES3D 105
#define IDS_PROE3D_DESC 106
#define IDR_PROE3D 107
#define IDS_STEP3D_DESC 110
#define IDR_STEP3D 111
