/*
 * Builds the Dim popup entries so that id minus 255 is the step count.
 */
#include "plix/PlixMenus.h"

#include "core/X10.h"

namespace lumora {

std::vector<PlixMenuItem> plixDimMenuItems()
{
    std::vector<PlixMenuItem> items;
    for (int steps = 1; steps <= 16; ++steps)
        items.push_back({255 + steps, brightStepsMenuText(steps)});
    return items;
}

}  // namespace lumora
