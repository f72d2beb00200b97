// How the program's small fixed dialogs sit on a current desktop: a title
// bar with only a close button, a size that follows the contents and never
// cuts the caption short.
#pragma once

class QDialog;
class QString;

namespace lumora::platform {

// Fixed: the size follows the contents and the user cannot change it.
// Growing: for dialogs whose texts change while they are open (file names,
// computed times); the contents give only the smallest size.
enum class DialogSizing { Fixed, Growing };

// Call once the dialog's layout is complete (at the end of its
// constructor, or just before exec()).
void settleDialog(QDialog& dialog, DialogSizing sizing = DialogSizing::Fixed);

// The narrowest client width at which a window manager can still show the
// whole caption next to the program icon and a close button.
int captionFitWidth(const QString& caption);

}  // namespace lumora::platform
