#include "tools/units-demo/DemoEchoSink.h"

#include "monitor/ApplyFunction.h"

#include <QTimer>

namespace lumora {

int DemoEchoSink::reportedFunction(int function)
{
    if (function == 5)
        return 4;
    if (function == 6)
        return 5;
    return function;
}

void DemoEchoSink::sendUnitCommand(int commandId, HouseCode house, UnitMask mask, int level)
{
    echo(cp290FunctionOf(commandId), house, mask, level);
}

void DemoEchoSink::sendDirectCommand(int function, HouseCode house, UnitMask mask, int level, int)
{
    echo(function, house, mask, level);
}

void DemoEchoSink::echo(int function, HouseCode house, UnitMask mask, int level)
{
    sent.push_back({function, house, mask, level});
    // The answer is posted, as in demo mode: the tracker sees it once the
    // command handler has returned.
    QTimer::singleShot(0, [this, function, house, mask] {
        ApplyFunction(table_, states_, house, mask, reportedFunction(function), 0);
    });
}

}  // namespace lumora
