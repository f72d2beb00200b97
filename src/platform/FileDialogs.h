// Choosing files by file kind: icon files, event files and Monitor logs.
// The dialog is Qt's own (not the desktop's), so that the "&Remember Dir"
// box can sit in it; a ticked box makes the chosen file's directory the
// data directory ("Data_Directory").
#pragma once

#include "core/ConfigStore.h"

#include <string>

class QWidget;
class QFileDialog;

namespace lumora::platform {

enum class FileKind { Icon = 0, Event = 1, MonitorLog = 2 };

struct FileKindInfo {
    const char* pattern;      // "*.ico"
    const char* extension;    // "ico"
    const char* description;  // "Icons (*.ICO)"
    const char* filter;       // "*.ICO"
};
const FileKindInfo& fileKindInfo(FileKind kind);

// Bit 0 of the attribute word: a read-only file may be chosen.
inline constexpr unsigned kAllowReadOnly = 1;

// What the old file-status record carried: the chosen file's full path.
struct FileStatus {
    std::string path;
};

// Shown (no caption, warning icon) when the name typed or chosen holds a
// line break; the dialog then runs again.
inline constexpr const char* kFileNameLineBreakMessage = "File names cannot contain line breaks.";

// Shown (no caption, warning icon) when the folder of the name typed does
// not exist; the dialog then runs again.
inline constexpr const char* kFolderMissingMessage = "The folder %s does not exist.";

// Returns 1 when a file was chosen (name: without its directory; exists:
// whether it exists), 0 when cancelled (name empty, exists 0). On entry,
// exists says whether the file must exist.
int chooseOpenFile(QWidget* owner, FileKind kind, unsigned attributes, std::string& name, bool showRememberDir,
                   bool& exists, FileStatus& status, ConfigStore& config);
int chooseSaveFile(QWidget* owner, FileKind kind, bool& exists, std::string& name, FileStatus& status,
                   ConfigStore& config);

// After a dialog with "&Remember Dir" ticked: the chosen file's directory
// becomes the current directory and "Data_Directory".
void rememberDirectoryOf(const std::string& chosenPath, ConfigStore& config);

// Runs a file dialog of the program (also one built elsewhere, such as the
// automatic-download settings) with the test driver, when one is set.
int runFileDialog(QFileDialog& dialog);

// Tests drive the dialog: called once the dialog is set up and shown,
// before it runs. Returns the previous driver.
using FileDialogDriver = void (*)(QFileDialog& dialog);
FileDialogDriver setFileDialogDriver(FileDialogDriver driver);

}  // namespace lumora::platform
