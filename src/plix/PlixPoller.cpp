/*
 * Steps the link until it reports waiting or maxSteps moves are counted.
 */
#include "plix/PlixPoller.h"

#include "plix/PlixLink.h"

namespace lumora {

int runPlixSlice(PlixLink& link, int maxSteps)
{
    int moved = 0;
    while (moved < maxSteps && link.plixIdleStep())
        ++moved;
    return moved;
}

}  // namespace lumora
