// The window on whose behalf a CP290 command was sent or a transfer started
// (Cp290Link::setRequester); it hears of the timeout so that it can undo its
// own waiting.
#pragma once

namespace lumora {

class Requester {
public:
    virtual ~Requester() = default;
    virtual void linkTimeout() = 0;
};

}  // namespace lumora
