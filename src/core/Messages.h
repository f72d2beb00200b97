// The one road every message box takes. Logic calls showMessage(); the
// program installs a handler that shows a real box, tests install a scripted
// responder, and without a handler the message goes to standard error and
// the default answer is taken.
#pragma once

#include <functional>
#include <string>

namespace lumora {

enum class MsgIcon { None, Exclamation, Information, Question, Stop };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct Message {
    std::string text;
    std::string caption;
    MsgIcon icon = MsgIcon::Exclamation;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer defaultAnswer = MsgAnswer::Ok;
};

using MessageHandler = std::function<MsgAnswer(const Message&)>;
using BeepHandler = std::function<void()>;

MsgAnswer showMessage(const Message& message);
MsgAnswer showMessage(std::string text, std::string caption,
                      MsgIcon icon = MsgIcon::Exclamation,
                      MsgButtons buttons = MsgButtons::Ok);
void beep();

// Returns the handler that was installed before.
MessageHandler setMessageHandler(MessageHandler handler);
BeepHandler setBeepHandler(BeepHandler handler);

// The answer a box gives when nobody can be asked: the first button.
MsgAnswer defaultAnswerFor(MsgButtons buttons);

}  // namespace lumora
