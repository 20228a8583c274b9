#pragma once
// The numbers of the program's own resources, shared by quillmoor-checkout.rc and the code that loads them.
// Only #defines: the resource compiler reads this file too.

// The program's icon. The first icon group in the file is the one Explorer and the taskbar show.
#define QUILLMOOR_ICON 1
