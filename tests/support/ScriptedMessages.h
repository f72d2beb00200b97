// Replaces the message-box road for one test: records every box and answers
// from a script (the box's default when the script has run out).
#pragma once

#include "core/Messages.h"

#include <deque>
#include <string>
#include <vector>

namespace lumora::testing {

// Constructing one takes over both the message and the beep handler, and destroying it puts the
// earlier ones back, so nested instances must end in reverse order. The installed lambdas hold
// this, which is why the class cannot be copied. Answers are queued with answer() before the code
// under test runs; shown and beeps are read afterwards.
class ScriptedMessages {
public:
    ScriptedMessages()
    {
        previous_ = setMessageHandler([this](const Message& m) {
            shown.push_back(m);
            // The box is recorded before this check, so one answered by its default still counts
            // as shown.
            if (answers.empty())
                return m.defaultAnswer;
            const MsgAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
        previousBeep_ = setBeepHandler([this] { ++beeps; });
    }
    ~ScriptedMessages()
    {
        setMessageHandler(std::move(previous_));
        setBeepHandler(std::move(previousBeep_));
    }
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void answer(MsgAnswer a) { answers.push_back(a); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto& m : shown)
            t.push_back(m.text);
        return t;
    }
    bool sawText(const std::string& text) const
    {
        for (const auto& m : shown)
            if (m.text == text)
                return true;
        return false;
    }

    bool sawTextStarting(const std::string& prefix) const
    {
        // rfind from position 0 can match only at the very start, so the prefix found later in a
        // text does not count.
        for (const auto& m : shown)
            if (m.text.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    std::vector<Message> shown;
    std::deque<MsgAnswer> answers;
    int beeps = 0;

private:
    MessageHandler previous_;
    BeepHandler previousBeep_;
};

}  // namespace lumora::testing
