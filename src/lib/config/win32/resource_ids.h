#pragma once

// Resource identifiers shared by the resource script and the code; plain
// macros because the resource compiler reads this file too.

// The executable's icon group: the default window icon.
#define TELV_ICON_RESOURCE 32512
